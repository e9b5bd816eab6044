/*
 * Puts the wizard's sheet together from its four pages and holds the helpers that the pages share.
 * Each of the two text pages defined here sends its messages through a table of handlers, and its
 * set-active handler chooses the buttons the sheet offers. WM_HELP on these pages ends in one
 * shared table of topics. The owner of a TuningWizard constructs it, which adds the pages in
 * order, and then calls DoModal.
 */
#include "TuningWizard.h"

#include "ContextHelp.h"
#include "DeviceMatch.h"
#include "MessageMap.h"
#include "WizardCommon.h"
#include "resource.h"

const char kWizardCaption[] = "Test Wizard";

namespace {

const char kIntroTitle[] = "Audio Settings";
constexpr DWORD kPauseMs = 1000;

// The pages share one table.
const DWORD kHelpTable[] = {
    IDC_WIZARD_OUTPUT, HelpContextId(IDD_WIZARD_SPEAKER, IDC_WIZARD_OUTPUT),
    IDC_WIZARD_TEST,   HelpContextId(IDD_WIZARD_SPEAKER, IDC_WIZARD_TEST),
    IDC_WIZARD_INPUT,  HelpContextId(IDD_WIZARD_MICROPHONE, IDC_WIZARD_INPUT),
    IDC_WIZARD_RECORD, HelpContextId(IDD_WIZARD_MICROPHONE, IDC_WIZARD_RECORD),
    IDC_WIZARD_PLAY,   HelpContextId(IDD_WIZARD_MICROPHONE, IDC_WIZARD_PLAY),
    0,                 0};
// The dialog's id sits in the high word below the top bit: dialog 102 is 0x66 and gives 0x8066,
// dialog 104 is 0x68 and gives 0x8068. Renumbering a dialog or control so that its topic changes
// stops the build here.
static_assert(HelpContextId(IDD_WIZARD_SPEAKER, IDC_WIZARD_OUTPUT) == 0x80660463u &&
                  HelpContextId(IDD_WIZARD_SPEAKER, IDC_WIZARD_TEST) == 0x806603E9u &&
                  HelpContextId(IDD_WIZARD_MICROPHONE, IDC_WIZARD_INPUT) == 0x806803E8u &&
                  HelpContextId(IDD_WIZARD_MICROPHONE, IDC_WIZARD_RECORD) == 0x80680465u &&
                  HelpContextId(IDD_WIZARD_MICROPHONE, IDC_WIZARD_PLAY) == 0x80680466u,
              "the help file's topics are fixed");

}  // namespace

LRESULT WizardContextHelp(const HELPINFO* info) {
  return ShowContextHelp(info, kHelpTable);
}

void FillDeviceList(HWND combo, const std::vector<std::string>& names, const char* defaultName) {
  // The speaker page fills its list whenever it becomes active, so the old rows must go first or
  // they would appear twice.
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  // Rows must keep the order of names, because the speaker page uses the selected row as the wave
  // device number. A sorting combo box would break that.
  for (const std::string& name : names)
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  SendMessageA(combo, CB_SETCURSEL, PreselectDevice(names, defaultName), 0);
}

void WizardPause() {
  // Sleep blocks this thread, so its windows handle no input for the second and nothing replaces
  // the wait cursor before it is put back.
  HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  Sleep(kPauseMs);
  SetCursor(previous);
}

IntroPage::IntroPage() : PropertyPage(IDD_WIZARD_INTRO, PSP_HIDEHEADER, kIntroTitle) {}

bool IntroPage::ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                     LRESULT& result) {
  using Map = MessageMap<IntroPage>;
  // Built on the first call and shared by later ones; the handlers run on the page passed as
  // *this.
  static const Map map = {
      Map::OnNotify(PSN_SETACTIVE, &IntroPage::OnSetActive),
      Map::OnMessage(WM_HELP, &IntroPage::OnHelp),
  };
  return map.Process(*this, hwnd, msg, wParam, lParam, result);
}

LRESULT IntroPage::OnSetActive(WindowMessage&) {
  SetWizardButtons(PSWIZB_NEXT);
  return 0;
}

LRESULT IntroPage::OnHelp(WindowMessage& m) {
  return WizardContextHelp(reinterpret_cast<const HELPINFO*>(m.lParam));
}

FinishPage::FinishPage()
    : PropertyPage(IDD_WIZARD_FINISH, PSP_HIDEHEADER, kWizardCaption) {}

bool FinishPage::ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                      LRESULT& result) {
  using Map = MessageMap<FinishPage>;
  static const Map map = {
      Map::OnNotify(PSN_SETACTIVE, &FinishPage::OnSetActive),
      Map::OnNotify(PSN_WIZBACK, &FinishPage::OnWizardBack),
      Map::OnMessage(WM_HELP, &FinishPage::OnHelp),
  };
  return map.Process(*this, hwnd, msg, wParam, lParam, result);
}

LRESULT FinishPage::OnSetActive(WindowMessage&) {
  SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
  // Coming from a page with a header, the sheet's watermark is drawn afresh.
  InvalidateRect(Sheet(), nullptr, TRUE);
  return 0;
}

LRESULT FinishPage::OnWizardBack(WindowMessage&) {
  // The notification arrives before the page changes, so the pause is spent on this page; the zero
  // result then lets the sheet go back.
  WizardPause();
  return 0;
}

LRESULT FinishPage::OnHelp(WindowMessage& m) {
  return WizardContextHelp(reinterpret_cast<const HELPINFO*>(m.lParam));
}

// The pages without a title of their own show the sheet's caption (Wine shows a page's
// title only).
TuningWizard::TuningWizard()
    : m_speaker(kWizardCaption),
      m_microphone(kWizardCaption),
      m_sheet(kWizardCaption, PSH_WIZARD97 | PSH_WATERMARK | PSH_HEADER, IDB_WIZARD_WATERMARK,
              IDB_WIZARD_HEADER) {
  // Back and Next follow the order of these calls. The sheet is the last member declared, so it is
  // destroyed before the pages it was given.
  m_sheet.AddPage(m_intro);
  m_sheet.AddPage(m_speaker);
  m_sheet.AddPage(m_microphone);
  m_sheet.AddPage(m_finish);
  m_sheet.SetContextHelp(true);
}

void TuningWizard::DoModal(HWND owner) {
  m_sheet.DoModal(owner);
}
