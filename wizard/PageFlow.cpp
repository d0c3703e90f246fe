/*
 * Computes the next page for the wizard's branching pages and records the route in the session's
 * page stack so that Back retraces it. A forward move pushes the page being left before returning
 * the target; Back pops it.
 */
#include "wizard/PageFlow.h"

#include "wizard/CWizardSession.h"
#include "wizard/WizardResources.h"

namespace velostra::ui::wizard {

int PageFlow::Forward(CWizardSession& session, int fromPage, int toPage) {
    session.PushPage(fromPage);
    session.SetForward(true);
    return toPage;
}

int PageFlow::ExecutionOrLater(const CWizardSession& session) {
    // When Execution is selected, the applications page comes next; otherwise the flow goes
    // straight to IDD_GET_CONFIG.
    return session.IsItemSelected(Execution) ? IDD_SET_EXECUTION : IDD_GET_CONFIG;
}

int PageFlow::InterfaceOrLater(const CWizardSession& session) {
    return session.IsItemSelected(NetworkInterface) ? IDD_SET_INTERFACE : ExecutionOrLater(session);
}

int PageFlow::NextFromOptionPage(CWizardSession& session, bool pluginPagesNeeded) {
    // For example, with no plug-in pages, the interface item unticked and applications ticked,
    // Next leads to IDD_SET_EXECUTION.
    return Forward(session, IDD_SET_OPTION, pluginPagesNeeded ? IDD_SET_PLUGIN : InterfaceOrLater(session));
}

int PageFlow::NextFromPluginPage(CWizardSession& session) {
    return Forward(session, IDD_SET_PLUGIN, InterfaceOrLater(session));
}

int PageFlow::NextFromInterfacePage(CWizardSession& session) {
    return Forward(session, IDD_SET_INTERFACE, ExecutionOrLater(session));
}

// Returning 0 hands the move to the sheet, while the page is still pushed for Back.
int PageFlow::NextFromExecutionPage(CWizardSession& session) { return Forward(session, IDD_SET_EXECUTION, 0); }

int PageFlow::Back(CWizardSession& session) {
    // Clearing the flag makes the page shown next treat its arrival as backward and keep its
    // earlier choices.
    session.SetForward(false);
    return session.PopPage();
}

}  // namespace velostra::ui::wizard
