// The service handlers, one per service of the dispatcher's tables.
#pragma once

#include "services/service_state.h"

namespace t01 {

void func4(ApiStream& api, ServiceState& state);          // program end
void func5(ApiStream& api, ServiceState& state);          // text output
void junk_consctrl(ApiStream& api, ServiceState& state);  // console control

}  // namespace t01
