/*
 * Checks that CProcessorApp ends its start-up with the general error when the COM security step
 * reports RPC_E_TOO_LATE. TooLate takes the place of that step. MessageBoxCloser watches for the
 * box the app shows, keeps its text and dismisses it. The test then compares the exit code, that
 * text and the newly logged lines.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "ErrorLogTail.h"
#include "processor/CProcessorApp.h"
#include "processor/RestoreDialogModel.h"

namespace velostra::ui::processor {
namespace {

class TooLate : public app::ComSecurity {
public:
    HRESULT Initialize() override { return RPC_E_TOO_LATE; }
};

// Closes the first message box titled "Velostra" of this process and keeps
// its text.
class MessageBoxCloser {
public:
    MessageBoxCloser()
        : thread_([this] {
              // The 30 s limit stops the thread from polling forever when no box appears.
              const ULONGLONG end = ::GetTickCount64() + 30000;
              while (!stop_ && ::GetTickCount64() < end) {
                  if (HWND box = ::FindWindowW(L"#32770", L"Velostra")) {
                      for (HWND child = ::GetWindow(box, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
                          wchar_t text[512] = L"";
                          wchar_t className[32] = L"";
                          ::GetClassNameW(child, className, 32);
                          // Only Static children hold the message; buttons and icons have other
                          // classes.
                          if (lstrcmpiW(className, L"Static") == 0 && ::GetWindowTextW(child, text, 512) > 0) {
                              shown += text;
                          }
                      }
                      ::PostMessageW(box, WM_COMMAND, IDOK, 0);
                      return;
                  }
                  ::Sleep(20);
              }
          }) {}
    ~MessageBoxCloser() {
        stop_ = true;
        // The destructor waits until the box has been closed or the limit has passed, so shown is
        // final afterwards.
        thread_.join();
    }
    std::wstring shown;

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST(ProcessorAppTest, ComSecuritySetTooLateEndsTheStartUpWithTheGeneralError) {
    test::ErrorLogTail log;
    int exitCode = 0;
    std::wstring shown;
    // A thread of its own: the test's main thread already has its apartment.
    std::thread([&] {
        TooLate tooLate;
        MessageBoxCloser closer;
        CProcessorApp app(tooLate);
        // Run blocks in the modal message box until the closer posts IDOK.
        exitCode = app.Run();
        // This is read after Run returns, and the box was already closed by then.
        shown = closer.shown;
    }).join();
    EXPECT_EQ(RestoreExit_StartupFailed, exitCode);
    EXPECT_EQ(L"Unexpected error occured.", shown);
    // NewText holds only what was logged after log was created, so earlier tests cannot match.
    const std::wstring logged = log.NewText();
    EXPECT_NE(std::wstring::npos,
              logged.find(L"CProcessorApp::InitInstance: CoInitializeSecurity() failed. [HRESULT:-2147417831]"))
        << std::string(logged.begin(), logged.end());
}

}  // namespace
}  // namespace velostra::ui::processor
