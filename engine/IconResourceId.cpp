#include "engine/IconResourceId.h"

namespace velostra::ui {

int GetIconResourceId(int iconId) {
    if (iconId >= 5 && iconId <= 8) {
        return iconId + 501;
    }
    return 0;
}

}  // namespace velostra::ui
