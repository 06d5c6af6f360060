/*
 * Opens the shared dialog in its different ways, answers it, and checks the panels shown, the
 * message, the actions run and the lines logged. An opening call stores its message and actions
 * and shows a panel; DoAction or CancelAction then runs the stored action, if there is one, and
 * closes the dialog. Opening over an open dialog adds to what is shown, which some tests rely on.
 * The last test covers the loading bar, whose value and detail line are set separately.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/ui/Canvas.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiInput.h"
#include "tests/testkit/HeadlessWorld.h"
#include "widgets/WidgetPrefabs.h"

namespace plumora {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

struct Dialog {
  // The counters come before the world so that they outlive the dialog, whose stored actions point
  // back at this fixture.
  int yes = 0, no = 0;
  testkit::HeadlessWorld w;
  UiInput input{w.world()};
  Object* canvas = nullptr;
  Warning* warning = nullptr;
  Dialog() {
    World::BuildScope scope(w.world());
    canvas = w->CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<RectTransform>()->Stretch();
    warning = BuildDialog(w.world(), canvas);
  }
  Action Yes() {
    return [this] { ++yes; };
  }
  Action No() {
    return [this] { ++no; };
  }
  Object* Part(const std::string& path) const { return warning->object().Find(path); }
  Button* ButtonAt(const std::string& path) const { return Part(path)->GetComponent<Button>(); }
  std::string Message() const { return warning->description->text; }
  // Which of warningPanel, ynPanel, retryPanel, warnPanel, continuePanel are shown.
  std::vector<bool> Shown() const {
    return {warning->warningPanel->activeSelf(), warning->ynPanel->activeSelf(), warning->retryPanel->activeSelf(),
            warning->warnPanel->activeSelf(), warning->continuePanel->activeSelf()};
  }
  // Closed means more than hidden: an action left behind could run at a later press, so both must
  // be empty too.
  bool Closed() const {
    return Shown() == std::vector<bool>(5, false) && Message().empty() && !warning->doAction && !warning->cancel;
  }
};

const char* const kYes = "WarningPanel/Card/Buttons/YNPanel/Yes";
const char* const kNo = "WarningPanel/Card/Buttons/YNPanel/No";
const char* const kRetry = "WarningPanel/Card/Buttons/RetryPanel/Retry";
const char* const kOk = "WarningPanel/Card/Buttons/WarnPanel/OK";
const char* const kContinue = "WarningPanel/Card/Buttons/ContinuePanel/Continue";

TEST(Warning, StartsClosedAndPublishesItself) {
  Dialog d;
  EXPECT_TRUE(d.Closed());
  EXPECT_EQ(Warning::Instance, d.warning);
}

// Every kind of dialog, each of its buttons pressed, then the same button
// pressed again after the close (a second tap while the dialog fades).
TEST(Warning, ButtonsRunTheirStoredActionThenClose) {
  enum Kind { Ask, AskNoCancel, AskNoYes, Retry, Continue, Warn };
  struct Case {
    const char* name;
    Kind kind;
    const char* button;
    std::vector<std::string> log;
    int yes, no;
    std::vector<bool> shown;  // while open
  };
  const std::vector<bool> yn{true, true, false, false, false};
  // The log tells a stored action from a missing one: Yes with an action gives CallDoAction,
  // DoAction, CallClose, and without one the middle entry is absent. OK on a plain warning takes
  // the cancel path, where nothing is stored, so both counters stay 0.
  const Case cases[] = {
      {"yes", Ask, kYes, {"CallAsk", "CallDoAction", "DoAction", "CallClose"}, 1, 0, yn},
      {"no", Ask, kNo, {"CallAsk", "CallCancelAction", "cancelAction", "CallClose"}, 0, 1, yn},
      {"no without a no action", AskNoCancel, kNo, {"CallAsk", "CallCancelAction", "CallClose"}, 0, 0, yn},
      {"yes without a yes action", AskNoYes, kYes, {"CallAsk", "CallDoAction", "CallClose"}, 0, 0, yn},
      {"retry", Retry, kRetry, {"CallRetry", "CallDoAction", "DoAction", "CallClose"}, 1, 0,
       {true, false, true, false, false}},
      {"continue", Continue, kContinue, {"Continue", "CallDoAction", "DoAction", "CallClose"}, 1, 0,
       {true, false, false, false, true}},
      {"warning", Warn, kOk, {"CallWarn", "CallCancelAction", "CallClose"}, 0, 0, {true, false, false, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dialog d;
    // Drops what was logged while building, so the expected log starts at the opening call.
    d.w.log().Clear();
    switch (c.kind) {
      case Ask: d.warning->CallAskWarning("Go to main menu ?", d.Yes(), d.No()); break;
      case AskNoCancel: d.warning->CallAskWarning("save screenshot to device ?", d.Yes(), nullptr); break;
      case AskNoYes: d.warning->CallAskWarning("q", nullptr, d.No()); break;
      case Retry: d.warning->CallRetry("unable to download assets", d.Yes()); break;
      case Continue: d.warning->CallContinue("Downloading assets is recommended with Wi-Fi.", d.Yes()); break;
      case Warn: d.warning->CallWarning("need permission to access gallery"); break;
    }
    EXPECT_EQ(d.Shown(), c.shown);
    EXPECT_FALSE(d.Message().empty());

    d.ButtonAt(c.button)->Press();
    EXPECT_THAT(d.w.log().Texts(), ElementsAreArray(c.log));
    EXPECT_EQ(d.yes, c.yes);
    EXPECT_EQ(d.no, c.no);
    EXPECT_TRUE(d.Closed());

    // Whatever the button calls, nothing is stored any more.
    d.w.log().Clear();
    // Both paths still log their call and the close, but the entries for a run action are absent
    // and the counters keep their values.
    d.warning->DoAction();
    d.warning->CancelAction();
    EXPECT_THAT(d.w.log().Texts(), ElementsAre("CallDoAction", "CallClose", "CallCancelAction", "CallClose"));
    EXPECT_EQ(d.yes, c.yes);
    EXPECT_EQ(d.no, c.no);
  }
}

TEST(Warning, AWarningOverARetryShowsBothAndRetryStillRetries) {
  Dialog d;
  d.warning->CallRetry("unable to check assets", d.Yes());
  d.warning->CallWarning("fail to save image /tmp/a.png");
  // The warning replaces the message but leaves the retry panel and its stored action in place.
  EXPECT_EQ(d.Shown(), (std::vector<bool>{true, false, true, true, false}));
  EXPECT_EQ(d.Message(), "fail to save image /tmp/a.png");

  d.ButtonAt(kRetry)->Press();
  EXPECT_EQ(d.yes, 1);
  EXPECT_TRUE(d.Closed());
}

TEST(Warning, RetryAndContinueKeepTheQuestionsNoAction) {
  Dialog d;
  d.warning->CallAskWarning("Would you like to [RESET] character ?", nullptr, d.No());
  d.warning->CallRetry("unable to check for update", d.Yes());
  d.warning->CallContinue("Downloading assets is recommended with Wi-Fi.", d.Yes());
  // The retry and the continue dialog store a yes action and leave the question's no action alone,
  // so the YN panel is still shown and No still has something to run.
  EXPECT_EQ(d.Shown(), (std::vector<bool>{true, true, true, false, true}));
  d.ButtonAt(kNo)->Press();
  EXPECT_EQ(d.no, 1);
  EXPECT_EQ(d.yes, 0);
  EXPECT_TRUE(d.Closed());
}

TEST(Warning, ADialogOpenedByTheRunningActionIsClosedByTheSamePress) {
  Dialog d;
  int second = 0;
  d.warning->CallRetry("first", [&second] {
    Warning::Instance->CallRetry("second", [&second] { ++second; });
  });
  d.w.log().Clear();
  // The close comes after the action has run, so it also closes the dialog which that action
  // opened and drops its stored action. The later DoAction finds nothing to run, and second stays
  // 0.
  d.warning->DoAction();
  EXPECT_THAT(d.w.log().Texts(), ElementsAre("CallDoAction", "DoAction", "CallRetry", "CallClose"));
  EXPECT_TRUE(d.Closed());
  d.warning->DoAction();
  EXPECT_EQ(second, 0);
}

TEST(Warning, TheNewestDialogIsTheInstanceUntilItIsDestroyed) {
  Dialog d;
  Warning* first = d.warning;
  Warning* second = BuildDialog(d.w.world(), d.canvas);
  EXPECT_EQ(Warning::Instance, second);
  d.w->Destroy(&first->object());
  d.w.Step();
  // Destroying an older dialog must leave Instance alone; it becomes null when the dialog it
  // points to goes.
  EXPECT_EQ(Warning::Instance, second);
  d.w->Destroy(&second->object());
  d.w.Step();
  EXPECT_EQ(Warning::Instance, nullptr);
}

TEST(Warning, TapsReachTheButtonsAndTheBackdropShieldsTheScene) {
  // Declared before the dialog's world, whose button binding refers to it.
  int behind = 0;
  Dialog d;
  // A button of the scene under the dialog's card area, made before the dialog.
  Object* under = d.w->CreateObject("Under", d.canvas);
  under->AddComponent<RectTransform>()->Place({0.5f, 0.5f}, {1080, 1920});
  under->AddComponent<UiImage>();
  under->AddComponent<Button>()->onClick.AddSceneBinding([&behind] { ++behind; });
  // The fixture has already built the dialog, so Under would otherwise be the last sibling and lie
  // on top, taking the taps meant for the dialog. Moving it first puts it behind.
  under->SetAsFirstSibling();

  d.warning->CallAskWarning("Go to main menu ?", d.Yes(), d.No());
  // Layout groups place the buttons, so the rebuild must come before RectOf reads where Yes is.
  RebuildLayouts(d.w.world());
  // Under covers the whole canvas, this point included, so behind staying 0 shows that the
  // backdrop took the tap.
  d.input.Tap({540, 1700});  // outside the card
  EXPECT_EQ(behind, 0);
  EXPECT_EQ(d.yes + d.no, 0);

  Rect yes = RectOf(*d.Part(kYes));
  d.input.Tap({yes.x + yes.width / 2, yes.y + yes.height / 2});
  EXPECT_EQ(d.yes, 1);
  EXPECT_TRUE(d.Closed());
  d.input.Tap({540, 1700});  // the dialog is gone: the scene answers again
  EXPECT_EQ(behind, 1);
}

TEST(LoadingBar, ProgressFillsTheBarAndLeavesTheDetailLine) {
  testkit::HeadlessWorld w;
  UiInput input{w.world()};
  Object* canvas = w->CreateObject("Canvas");
  canvas->AddComponent<Canvas>();
  LoadingBar* loading = BuildLoadingBar(w.world(), canvas);

  loading->ProgressTitle("Download cover assets (1/3) 45.50%");
  // The value comes from this call and not from the title: the text keeps its 45.50% while the bar
  // goes to 1.
  loading->UpdateProgress(1);
  EXPECT_FLOAT_EQ(loading->bar->value(), 1);
  EXPECT_EQ(loading->loadDetail->text, "Download cover assets (1/3) 45.50%");

  // The player cannot drag the progress.
  Rect bar = RectOf(loading->bar->object());
  // Drags from 5 units inside the right end to 5 inside the left; a bar that followed the pointer
  // would fall to near 0.
  input.Drag({bar.x + bar.width - 5, bar.y + 20}, {bar.x + 5, bar.y + 20});
  EXPECT_FLOAT_EQ(loading->bar->value(), 1);

  loading->ActiveBar(false);
  EXPECT_FALSE(loading->bar->object().activeSelf());
  // Still active in the hierarchy, so the detail line cannot sit under the hidden bar object.
  EXPECT_TRUE(loading->loadDetail->object().activeInHierarchy());
  loading->ActiveBar(true);
  EXPECT_TRUE(loading->bar->object().activeSelf());
}

}  // namespace
}  // namespace plumora
