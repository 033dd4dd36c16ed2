#include "platform/hook/x11/key_fate.h"

namespace zelta::hook {

bool ReachesHook(KeyFate fate, KeyPhase phase) {
    return !(phase == KeyPhase::kRepeat && fate == KeyFate::kPassed);
}

KeyStep Settle(KeyFate fate, KeyPhase phase, bool swallowed) {
    switch (phase) {
        case KeyPhase::kRepeat:
            if (fate != KeyFate::kNone) return {fate, KeyOutput::kNothing};
            [[fallthrough]];
        case KeyPhase::kPress:
            if (swallowed) return {KeyFate::kSwallowed, KeyOutput::kNothing};
            return {KeyFate::kPassed, KeyOutput::kPress};
        case KeyPhase::kRelease:
            break;
    }
    return {KeyFate::kNone,
            fate == KeyFate::kSwallowed ? KeyOutput::kNothing : KeyOutput::kRelease};
}

KeyStep SettlePhysicalRelease(KeyFate fate) {
    if (fate == KeyFate::kSwallowed) return {fate, KeyOutput::kNothing};
    return {KeyFate::kNone, KeyOutput::kRelease};
}

}  // namespace zelta::hook
