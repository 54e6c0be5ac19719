// The Python class of the operator context.
#pragma once

#include "bind/instance.h"
#include "context/application_context.h"

namespace zol::py {

template <>
struct BoundClass<context::ApplicationContext> : BoundAs<"OperatorContext"> {};

}  // namespace zol::py
