/*
 * Tests AgentDialogModel without a window: what a tray icon click does given whether the window is
 * shown, when a hover may refresh, and the texts built for the tip, balloon and title.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "agent/AgentDialogModel.h"

namespace velostra::test {
namespace {

using agent::AgentDialogModel;
using Action = AgentDialogModel::ClickAction;

TEST(AgentDialogModel, AClickHidesAndTheNextOneWithinTheDoubleClickTimeShowsNothing) {
    AgentDialogModel model;
    // The argument says whether the window is shown: hidden gives Show, shown gives Hide.
    EXPECT_EQ(Action::Show, model.OnIconClick(false));
    EXPECT_EQ(Action::Hide, model.OnIconClick(true));
    EXPECT_EQ(Action::Nothing, model.OnIconClick(false));
    // The reshow timer lifts the block that the hide set.
    model.OnReshowTimer();
    EXPECT_EQ(Action::Show, model.OnIconClick(false));

    // Losing the focus hides it the same way.
    model.OnHidden();
    EXPECT_EQ(Action::Nothing, model.OnIconClick(false));
    model.OnReshowTimer();
    EXPECT_EQ(Action::Show, model.OnIconClick(false));
}

TEST(AgentDialogModel, HoveringRefreshesOnlyAfterAPauseOfMoreThanFourSeconds) {
    AgentDialogModel model;
    const struct {
        ULONGLONG at;
        bool refresh;
    } moves[] = {{50, true}, {1000, false}, {4900, false}, {8900, false}, {12901, true}, {16901, false}};
    for (const auto& move : moves) {
        EXPECT_EQ(move.refresh, model.OnMouseMove(move.at)) << move.at;
    }
}

TEST(AgentDialogModel, TextsNameTheConfigurationAndNeverShowAPlaceholder) {
    EXPECT_EQ(L"Current Network: ", AgentDialogModel::TipText(L""));
    EXPECT_EQ(L"Current Network: Office", AgentDialogModel::TipText(L"Office"));
    // A name holding a format directive comes out unchanged.
    EXPECT_EQ(L"Current Network: 100%s", AgentDialogModel::TipText(L"100%s"));
    EXPECT_EQ(L"Restoring 'Office' ..", AgentDialogModel::RestoringText(L"Office"));
    EXPECT_EQ(L"Velostra", AgentDialogModel::BalloonTitle());
}

}  // namespace
}  // namespace velostra::test
