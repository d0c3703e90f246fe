#pragma once

namespace velostra::ui::wizard {

class CWizardSession;

// Where Next and Back lead from the pages that decide it themselves: the
// item, plug-in, interface and applications pages skip what the choices do
// not need, and come back the way they went through the session's history.
// Each returns the dialog id of the page to show, or 0 for the next page in
// sheet order; a forward move records the page and sets the forward flag, a
// backward move takes the last recorded page and clears it.
class PageFlow {
public:
    // Next on the item page; pluginPagesNeeded: a chosen plug-in offers pages.
    static int NextFromOptionPage(CWizardSession& session, bool pluginPagesNeeded);
    // Next on the plug-in page after the last chosen plug-in's page.
    static int NextFromPluginPage(CWizardSession& session);
    static int NextFromInterfacePage(CWizardSession& session);
    static int NextFromExecutionPage(CWizardSession& session);
    // Back on the plug-in page before its first page, and on the interface
    // and applications pages. 0 when nothing was recorded.
    static int Back(CWizardSession& session);

private:
    static int Forward(CWizardSession& session, int fromPage, int toPage);
    // The interface page when item 1 is chosen, else the applications page
    // when item 8 is, else the progress page.
    static int InterfaceOrLater(const CWizardSession& session);
    static int ExecutionOrLater(const CWizardSession& session);
};

}  // namespace velostra::ui::wizard
