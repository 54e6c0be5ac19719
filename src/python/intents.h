// The Python classes of zol_python.common.requests.intents.
#pragma once

#include "bind/instance.h"
#include "requests/intents.h"

namespace zol::py {

template <>
struct BoundClass<requests::OrderIntent> : BoundAs<ClassId::kOrderIntent, "OrderIntent"> {};
template <>
struct BoundClass<requests::CancelOrderIntent>
    : BoundAs<ClassId::kCancelOrderIntent, "CancelOrderIntent"> {};
template <>
struct BoundClass<requests::CancelAllIntent>
    : BoundAs<ClassId::kCancelAllIntent, "CancelAllIntent"> {};
// ProfileUpdateIntent exposes the record ProfileUpdate.
template <>
struct BoundClass<requests::ProfileUpdate>
    : BoundAs<ClassId::kProfileUpdateIntent, "ProfileUpdateIntent"> {};
template <>
struct BoundClass<requests::WithdrawIntent>
    : BoundAs<ClassId::kWithdrawIntent, "WithdrawIntent"> {};
template <>
struct BoundClass<requests::WithdrawZOLIntent>
    : BoundAs<ClassId::kWithdrawZOLIntent, "WithdrawZOLIntent"> {};
template <>
struct BoundClass<requests::InsuranceFundWithdrawIntent>
    : BoundAs<ClassId::kInsuranceFundWithdrawIntent, "InsuranceFundWithdrawIntent"> {};

}  // namespace zol::py
