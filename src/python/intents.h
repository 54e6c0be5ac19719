// The Python classes of zol_python.common.requests.intents.
#pragma once

#include "bind/instance.h"
#include "requests/intents.h"

namespace zol::py {

// Each BoundClass specialization sets the Python class name under which a request record is bound.
// The string given to BoundAs is that name, so changing it changes what Python code sees.
template <>
struct BoundClass<requests::OrderIntent> : BoundAs<"OrderIntent"> {};
template <>
struct BoundClass<requests::CancelOrderIntent> : BoundAs<"CancelOrderIntent"> {};
template <>
struct BoundClass<requests::CancelAllIntent> : BoundAs<"CancelAllIntent"> {};
// ProfileUpdateIntent exposes the record ProfileUpdate.
template <>
struct BoundClass<requests::ProfileUpdate> : BoundAs<"ProfileUpdateIntent"> {};
template <>
struct BoundClass<requests::WithdrawIntent> : BoundAs<"WithdrawIntent"> {};
template <>
struct BoundClass<requests::WithdrawZOLIntent> : BoundAs<"WithdrawZOLIntent"> {};
// The base is on its own line only because of its length.
template <>
struct BoundClass<requests::InsuranceFundWithdrawIntent>
    : BoundAs<"InsuranceFundWithdrawIntent"> {};

}  // namespace zol::py
