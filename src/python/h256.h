// The Python class of the tree word, for every registration file that
// converts words.
#pragma once

#include "base/h256.h"
#include "bind/instance.h"

namespace zol::py {

template <>
struct BoundClass<zol::H256> : BoundAs<"H256"> {};

}  // namespace zol::py
