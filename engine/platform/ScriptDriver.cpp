/*
 * Plays a text script against a running world. Load reads the file and Parse turns its lines into
 * steps, stopping at the first bad one; Tick then works through them from next_, injecting input
 * into the Platform or waiting. Waits that are met let the next step start in the same Tick, while
 * steps with input return so that a frame can run in between. Targets are looked up when a step
 * runs, not when the script is parsed, so they may appear later. A log sink gathers the lines that
 * waitlog searches.
 */
#include "engine/platform/ScriptDriver.h"

#include <fstream>
#include <functional>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/core/Text.h"
#include "engine/platform/Platform.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"

namespace plumora {
namespace {

// Moves between a drag's press and its release, one a Tick.
constexpr int kDragMoves = 8;

// Dropping "\r" as well lets files with Windows line ends parse alike. A line of blanks gives an
// empty string.
std::string Trim(std::string_view s) {
  std::size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string_view::npos) return {};
  std::size_t b = s.find_last_not_of(" \t\r");
  return std::string(s.substr(a, b - a + 1));
}

// Words split at blanks; "double quotes" keep blanks inside one word.
bool Tokenize(std::string_view line, std::vector<std::string>& out) {
  std::string word;
  bool inWord = false, quoted = false;
  for (char c : line) {
    if (quoted) {
      if (c == '"') {
        quoted = false;
      } else {
        word += c;
      }
    } else if (c == '"') {
      // Marking the word as begun makes "" an empty word rather than none. A quote may also open
      // inside a word: ab"c d" is the one word abc d.
      quoted = inWord = true;
    } else if (c == ' ' || c == '\t' || c == '\r') {
      if (inWord) out.push_back(std::move(word));
      // A moved-from string has no promised content, so it is emptied before the next word.
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (quoted) return false;
  if (inWord) out.push_back(std::move(word));
  return true;
}

// Negative numbers are refused, so counts and times are zero or more.
bool ParseNumber(std::string_view s, double& out) {
  return ParseDecimal(s, out) && out >= 0;
}

bool ParsePoint(std::string_view s, Vec2& out) {
  // "120,300" is x 120, y 300. Both halves must parse, so a name that merely contains a comma is
  // still looked up as an object.
  std::size_t comma = s.find(',');
  if (comma == std::string_view::npos) return false;
  double x = 0, y = 0;
  if (!ParseDecimal(s.substr(0, comma), x) || !ParseDecimal(s.substr(comma + 1), y)) return false;
  out = {static_cast<float>(x), static_cast<float>(y)};
  return true;
}

std::vector<std::string_view> SplitPath(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // Empty parts are skipped: "/Menu//Play/" gives Menu and Play. The parts are views into `path`,
  // which must outlive them.
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    if (slash > start) parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

}  // namespace

Result<std::vector<ScriptDriver::Step>> ScriptDriver::Parse(std::string_view text) {
  using Kind = Step::Kind;
  std::vector<Step> steps;
  std::istringstream in{std::string(text)};
  std::string raw;
  int lineNo = 0;
  auto fail = [&](const std::string& why) {
    return Result<std::vector<Step>>::Fail("line " + std::to_string(lineNo) + ": " + why);
  };
  while (std::getline(in, raw)) {
    ++lineNo;
    std::string line = Trim(raw);
    // "#" starts a comment only as the first character of a line; further on it belongs to a word.
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> words;
    if (!Tokenize(line, words)) return fail("unclosed quote");
    // A trimmed line that is not empty yields at least one word, so words[0] exists.
    const std::string& verb = words[0];
    Step step{Kind::Quit, {}, 0, lineNo};
    std::size_t argc = words.size() - 1;
    if (verb == "press" || verb == "waitfor") {
      if (argc != 1) return fail(verb + " takes one target");
      step.kind = verb == "press" ? Kind::Press : Kind::WaitFor;
      step.args = {words[1]};
    } else if (verb == "drag") {
      if (argc != 2) return fail("drag takes two targets");
      step.kind = Kind::Drag;
      step.args = {words[1], words[2]};
    } else if (verb == "wait") {
      if (argc == 2 && (words[2] == "frames" || words[2] == "frame")) {
        step.kind = Kind::WaitFrames;
        if (!ParseNumber(words[1], step.number)) return fail("bad frame count " + words[1]);
      } else if (argc == 1) {
        // The unit is optional: "wait 1.5s" and "wait 1.5" are the same.
        std::string n = words[1];
        if (!n.empty() && n.back() == 's') n.pop_back();
        step.kind = Kind::WaitSeconds;
        if (!ParseNumber(n, step.number)) return fail("bad seconds " + words[1]);
      } else {
        return fail("wait takes seconds or \"N frames\"");
      }
    } else if (verb == "waitlog" || verb == "type") {
      // Taken from the line itself, not from the words, so runs of blanks inside the text survive.
      // One outer pair of quotes is removed. Tokenize has still seen the line, so quotes within
      // the text must be balanced.
      std::string rest = Trim(std::string_view(line).substr(verb.size()));
      if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') rest = rest.substr(1, rest.size() - 2);
      if (rest.empty()) return fail(verb + " needs a text");
      step.kind = verb == "type" ? Kind::Type : Kind::WaitLog;
      if (step.kind == Kind::Type) {
        // \b is a Backspace press, \n Return, \\ a backslash.
        std::string typed;
        for (std::size_t i = 0; i < rest.size(); ++i) {
          if (rest[i] != '\\') {
            typed += rest[i];
            continue;
          }
          // A backslash at the very end gives '\0', which matches no escape and so fails the line.
          const char next = i + 1 < rest.size() ? rest[++i] : '\0';
          if (next == 'b') typed += '\b';
          else if (next == 'n') typed += '\n';
          else if (next == '\\') typed += '\\';
          else return fail("type knows the escapes \\b, \\n and \\\\ only");
        }
        rest = std::move(typed);
      }
      step.args = {rest};
    } else if (verb == "screenshot") {
      if (argc != 1) return fail("screenshot takes one file");
      step.kind = Kind::Screenshot;
      step.args = {words[1]};
    } else if (verb == "timeout") {
      if (argc != 1 || !ParseNumber(words[1], step.number)) return fail("timeout takes seconds");
      step.kind = Kind::Timeout;
    } else if (verb == "quit") {
      if (argc != 0) return fail("quit takes nothing");
      step.kind = Kind::Quit;
    } else {
      return fail("unknown step " + verb);
    }
    steps.push_back(std::move(step));
  }
  return Result<std::vector<Step>>::Ok(std::move(steps));
}

Result<std::vector<ScriptDriver::Step>> ScriptDriver::Load(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return Result<std::vector<Step>>::Fail("cannot read " + file.string());
  std::stringstream text;
  text << in.rdbuf();
  auto parsed = Parse(text.str());
  if (!parsed) return Result<std::vector<Step>>::Fail(file.string() + " " + parsed.error());
  return parsed;
}

ScriptDriver::ScriptDriver(std::vector<Step> steps)
    : steps_(std::move(steps)), log_(std::make_shared<LogState>()) {
  // The sink holds the state weakly, so it does not keep it alive, and a call after the driver is
  // gone finds nothing to write to. The lock pairs with the one in SawLog.
  std::weak_ptr<LogState> weak = log_;
  sink_ = Log::AddSink([weak](const LogLine& line) {
    if (auto s = weak.lock()) {
      std::lock_guard lock(s->mutex);
      s->lines.push_back(line.text);
    }
  });
}

ScriptDriver::~ScriptDriver() { Log::RemoveSink(sink_); }

Object* ScriptDriver::FindTarget(World& world, std::string_view path) {
  // The path is matched from its end: "Menu/Play" finds a Play whose direct parent is Menu,
  // however deep Menu sits, but not Menu/Row/Play. The search goes depth first and the first match
  // wins, so duplicate names need a longer path.
  std::vector<std::string_view> parts = SplitPath(path);
  if (parts.empty()) return nullptr;
  auto matches = [&](Object* o) {
    Object* at = o;
    for (std::size_t i = parts.size(); i-- > 0;) {
      if (!at || at->name() != parts[i]) return false;
      at = at->parent();
    }
    return true;
  };
  std::function<Object*(Object*)> walk = [&](Object* o) -> Object* {
    // An inactive or dying object hides its whole subtree, so waitfor waits for it to be switched
    // on.
    if (!o->activeSelf() || o->destroyPending()) return nullptr;
    if (matches(o)) return o;
    for (Object* c : o->Children())
      if (Object* found = walk(c)) return found;
    return nullptr;
  };
  for (Object* root : world.Roots())
    if (Object* found = walk(root)) return found;
  return nullptr;
}

bool ScriptDriver::TargetPoint(World& world, std::string_view target, Vec2& out) {
  CanvasViewport view = Screen::canvasViewport();
  Vec2 canvas;
  // Coordinates are tried first and are in canvas units; a target that reads as a point is never
  // looked up by name.
  if (ParsePoint(target, canvas)) {
    out = view.CanvasToScreen(canvas);
    return true;
  }
  Object* o = FindTarget(world, target);
  if (!o) return false;
  if (o->GetComponent<RectTransform>()) {
    // Where the player will see it: an element shown this frame is placed by
    // its layout group only at the end of the frame.
    RebuildLayouts(world);
    Rect r = RectOf(*o);
    out = view.CanvasToScreen({r.x + r.width / 2, r.y + r.height / 2});
    return true;
  }
  Camera* cam = Camera::Main(world);
  if (!cam) return false;
  Vec3 at = o->Position();
  // With a sprite the centre of its rectangle is aimed at, as the object's position need not lie
  // there.
  if (auto* sr = o->GetComponent<SpriteRenderer>(); sr && sr->sprite) {
    Rect r = sr->WorldRect();
    at = {r.x + r.width / 2, r.y + r.height / 2, at.z};
  }
  Vec3 s = cam->WorldToScreenPoint(at);
  Rect vp = Screen::viewport();
  // The camera's y runs up and the pointer's runs down: in a viewport at y 0, 960 high, 200
  // becomes 760.
  out = {vp.x + s.x, vp.y + vp.height - s.y};
  return true;
}

void ScriptDriver::Fail(const Step& step, const std::string& why) {
  // The step is not advanced; GameLoop::Step sees failed() right after the Tick and ends the run.
  failed_ = true;
  failure_ = "script line " + std::to_string(step.line) + ": " + why;
  Log::Error(failure_);
}

// Measured in game time from the step's first Tick. With a timeout of 0 a step gets a single look.
bool ScriptDriver::TimedOut(World& world) const { return world.time().time - stepStart_ >= timeout_; }

bool ScriptDriver::SawLog(const std::string& fragment) {
  std::lock_guard lock(log_->mutex);
  // The search starts after the last match, so two waitlogs for the same text need two lines. A
  // line logged before the step began still counts if it comes after that match. A miss leaves the
  // cursor where it was.
  for (std::size_t i = logCursor_; i < log_->lines.size(); ++i)
    if (log_->lines[i].find(fragment) != std::string::npos) {
      logCursor_ = i + 1;
      return true;
    }
  return false;
}

void ScriptDriver::Tick(World& world, Platform& platform) {
  using Kind = Step::Kind;
  while (!finished()) {
    const Step& s = steps_[next_];
    // Runs once per step and gives it its own clock, frame count and phase.
    if (!started_) {
      started_ = true;
      stepStart_ = world.time().time;
      stepStartFrame_ = world.time().frameCount;
      phase_ = 0;
    }
    bool done = false;
    bool yieldFrame = false;  // the step's effect must reach a frame before the next step looks
    switch (s.kind) {
      case Kind::Press:
        if (phase_ == 0) {
          // Tried again on each Tick until the target is there or the time is up. from_ is then
          // kept, so the release lands where the press did even if the object moves.
          if (!TargetPoint(world, s.args[0], from_)) {
            if (TimedOut(world)) Fail(s, "nothing to press at " + s.args[0]);
            return;
          }
          platform.InjectPointer(PointerAction::Move, from_);
          platform.InjectPointer(PointerAction::Down, from_);
          phase_ = 1;
          // Returning with the button down lets a frame see it held; the release follows on the
          // next Tick.
          return;
        }
        platform.InjectPointer(PointerAction::Up, from_);
        platform.InjectPointer(PointerAction::Leave, from_);  // presses are touches
        done = yieldFrame = true;
        break;
      case Kind::Drag:
        if (phase_ == 0) {
          // Both ends must be found in the same Tick, and to_ stays fixed from then on.
          if (!TargetPoint(world, s.args[0], from_) || !TargetPoint(world, s.args[1], to_)) {
            if (TimedOut(world)) Fail(s, "nothing to drag between " + s.args[0] + " and " + s.args[1]);
            return;
          }
          platform.InjectPointer(PointerAction::Move, from_);
          platform.InjectPointer(PointerAction::Down, from_);
          phase_ = 1;
          return;
        }
        if (phase_ <= kDragMoves) {
          // Phases 1 to 8 give t from 1/8 to 1: a drag from x 100 to 180 moves to 110, 120 and so
          // on up to 180. Press, moves and release take ten Ticks in all.
          float t = static_cast<float>(phase_) / kDragMoves;
          platform.InjectPointer(PointerAction::Move, from_ + (to_ - from_) * t);
          ++phase_;
          return;
        }
        platform.InjectPointer(PointerAction::Up, to_);
        platform.InjectPointer(PointerAction::Leave, to_);
        done = yieldFrame = true;
        break;
      case Kind::Type:
        platform.InjectText(s.args[0]);
        done = yieldFrame = true;
        break;
      case Kind::WaitSeconds:
        if (world.time().time - stepStart_ < s.number) return;
        done = true;
        break;
      case Kind::WaitFrames:
        // A fraction rounds up in effect: 2.5 frames are over once the count has risen by 3.
        if (static_cast<double>(world.time().frameCount - stepStartFrame_) < s.number) return;
        done = true;
        break;
      case Kind::WaitLog:
        if (!SawLog(s.args[0])) {
          if (TimedOut(world)) Fail(s, "no log line with \"" + s.args[0] + "\"");
          return;
        }
        done = true;
        break;
      case Kind::WaitFor:
        if (!FindTarget(world, s.args[0])) {
          if (TimedOut(world)) Fail(s, s.args[0] + " did not appear");
          return;
        }
        done = true;
        break;
      case Kind::Screenshot:
        // Passing over the step lets the same script run headless.
        if (platform.headless()) {
          Log::Info("screenshot " + s.args[0] + " skipped: headless");
          done = true;
          break;
        }
        if (phase_ == 0) {
          screenshotsBefore_ = platform.screenshotsWritten();
          if (!platform.RequestScreenshot(s.args[0])) {
            Fail(s, "screenshot " + s.args[0] + " refused");
            return;
          }
          phase_ = 1;
          return;
        }
        // A higher count means written; no rise and nothing pending means failed. While the
        // request is pending the step waits, without regard to the timeout.
        if (platform.screenshotsWritten() > screenshotsBefore_) {
          done = true;
        } else if (!platform.screenshotPending()) {
          Fail(s, "screenshot " + s.args[0] + " could not be written");
          return;
        } else {
          return;
        }
        break;
      case Kind::Timeout:
        // Holds for the steps after it, until another timeout step changes it.
        timeout_ = s.number;
        done = true;
        break;
      case Kind::Quit:
        platform.Quit(world);
        done = yieldFrame = true;
        break;
    }
    if (done) {
      ++next_;
      // Makes the next step record its own start, perhaps within this same Tick.
      started_ = false;
    }
    if (yieldFrame) return;
  }
}

}  // namespace plumora
