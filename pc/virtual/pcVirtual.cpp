// The machine seam for the in-memory PC: every call goes to the machine the
// current program runs on, and is counted there, here and nowhere else.
#include "pc/pc.h"
#include "pc/virtual/virtualPc.h"

using virtualpc::Call;

namespace {

virtualpc::VirtualPc& counted(Call call) {
    virtualpc::VirtualPc& pc = virtualpc::activeMachine();
    pc.count(call);
    return pc;
}

}   // namespace

// Each call is the machine's function of the same name.
#define SEAM_CALL(call, result, function, parameters, arguments, name) \
    result function parameters {                                       \
        return counted(Call::call).function arguments;                 \
    }
#define SEAM_CALL_NEVER_RETURNS(call, result, function, parameters, arguments, name) \
    [[noreturn]] result function parameters {                                        \
        counted(Call::call).function arguments;                                      \
    }
#include "pc/seamCalls.def"
#undef SEAM_CALL
