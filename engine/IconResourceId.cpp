/*
 * Maps configuration icon ids 5 to 8 onto consecutive resources from IDI_PLACE_HOME; any other id
 * gives 0.
 */
#include "engine/IconResourceId.h"

#include "engine/ConfigurationIconResources.h"

namespace velostra::ui {

int GetIconResourceId(int iconId) {
    if (iconId >= 5 && iconId <= 8) {
        return IDI_PLACE_HOME + (iconId - 5);
    }
    return 0;
}

}  // namespace velostra::ui
