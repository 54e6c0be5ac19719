// Helpers shared by the tests of product specs: atoms of expressions and a
// sink for the debug events that listing tradable products raises.
#pragma once

#include <string>
#include <string_view>

#include "base/log.h"
#include "decimal/parse.h"
#include "specs/atom.h"
#include "support/capturing_sink.h"

namespace zol::specs::testing {

// num and str: the atoms of a number and of a string, from text.
inline Atom num(std::string_view text) { return Atom{Num{decimal::parse_plain(text).value()}}; }
inline Atom str(std::string_view text) { return Atom{Str{std::string(text)}}; }

// DebugSink keeps the debug events of the process while installed.
using DebugSink = zol::testing::CapturingSink<log::Level::kDebug>;

}  // namespace zol::specs::testing
