// Registration functions of the module tree, one per submodule file. Each
// registers its members in the order its module's __all__ lists them.
#pragma once

#include "bind/module.h"

namespace zol::py {

void register_decimal(Module& module);       // zol_python.decimal
void register_h256(Module& module);          // zol_python.h256
void register_requests(Module& module);      // zol_python.common.requests (before intents)
void register_intents(Module& module);       // zol_python.common.requests.intents
void register_enums(Module& module);         // zol_python.common.enums
void register_state(Module& module);         // zol_python.common.state (before keys)
void register_keys(Module& module);          // zol_python.common.state.keys
void register_transactions(Module& module);  // zol_python.common.transactions
void register_specs(Module& module);         // zol_python.common.specs
void register_accounting(Module& module);    // zol_python.common.accounting
void register_common(Module& module);        // zol_python.common's own members, last

// import_datetime loads CPython's datetime C API for the instant
// conversions (instant.cpp); it runs before any class is registered.
void import_datetime();

}  // namespace zol::py
