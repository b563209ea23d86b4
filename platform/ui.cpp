#include "platform/window.h"

namespace plat {

namespace {
Ui* g_ui = nullptr;
}

Ui& TheUi() {
    return *g_ui;
}
void SetUi(Ui* ui) {
    g_ui = ui;
}

}  // namespace plat
