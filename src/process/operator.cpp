// The operator hooks: set once by the screen layer, asked by the layers below it.
#include "process/operator.h"

namespace platform {

namespace {
OperatorHooks g_hooks;
}  // namespace

void set_operator_hooks(const OperatorHooks& hooks) { g_hooks = hooks; }
const OperatorHooks& operator_hooks() { return g_hooks; }

}  // namespace platform
