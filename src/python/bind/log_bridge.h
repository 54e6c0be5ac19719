// The log bridge: the core's diagnostic events (base/log.h) forwarded to
// Python's logging.
#pragma once

namespace zol::py {

// install_log_bridge sends the core's events to the logger `logger_name`,
// which it fetches now, so no thread ever races to fill it: debug maps to
// logging.DEBUG and trace to level 5. The module's initialisation calls it
// once. Throws PythonErrorSet when logging cannot be imported.
void install_log_bridge(const char* logger_name);

}  // namespace zol::py
