/*
 * Turns script text into a list of steps and plays them to a running program, one poll at a time.
 * parseScript checks the whole text first and stops at the first bad line, so a driver is built
 * only from steps already parsed. ScriptDriver::idle then takes the next step on a poll and
 * returns after a key, a lock change or a mouse action, so that the program runs on before the
 * following one. Waits are spread over many polls, and the end of the script leaves through
 * ProgramStopped.
 */
#include "pc/virtual/scriptDriver.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace virtualpc {

// Rounds to the nearest hundredth: "0.25" gives 25. On false, centiseconds keeps its old value.
bool parseSeconds(const std::string& text, long& centiseconds) {
    if (text.empty()) return false;
    char* end;
    double seconds = std::strtod(text.c_str(), &end);
    // A character left over, as in "2s", refuses the text. The upper limit keeps the product at
    // 1e9, which a 32-bit long still holds.
    if (*end || !(seconds >= 0 && seconds <= 1e7)) return false;   // NaN too
    centiseconds = std::lround(seconds * 100);
    return true;
}

namespace {

// Each reads the words of one script line after its verb into steps; an
// empty answer is success, any other says what is wrong.
std::string typedKeys(const std::string& text, std::vector<ScriptStep>& steps) {
    // Keys before a refused character stay in steps, so a failed parse leaves a partial list.
    for (char c : text) {
        ScriptStep s{ScriptStep::Key};
        if (!keyStrokeOfCharacter((unsigned char)c, s.stroke)) return "cannot type this character";
        steps.push_back(s);
    }
    return "";
}

// One line may name several keys; each becomes a step of its own and so gets its own poll.
std::string namedKeys(std::istringstream& words, std::vector<ScriptStep>& steps) {
    std::string name;
    int keys = 0;
    while (words >> name) {
        ScriptStep s{ScriptStep::Key};
        if (!keyStrokeOf(name, s.stroke)) return "unknown key '" + name + "'";
        steps.push_back(s);
        keys++;
    }
    return keys == 0 ? "key needs a key name" : "";
}

std::string waitStep(std::istringstream& words, std::vector<ScriptStep>& steps) {
    std::string amount, extra;
    ScriptStep s{ScriptStep::Wait};
    // The last test succeeds only when a second word follows, which makes the line an error.
    if (!(words >> amount) || !parseSeconds(amount, s.centiseconds) || (words >> extra))
        return "wait needs a number of seconds";
    steps.push_back(s);
    return "";
}

std::string lockStep(const std::string& verb, std::istringstream& words, std::vector<ScriptStep>& steps) {
    std::string state, extra;
    ScriptStep s{ScriptStep::Lock};
    s.lockBit = verb == "numlock" ? ShiftNumLock : ShiftCapsLock;
    if (!(words >> state) || (state != "on" && state != "off") || (words >> extra)) return verb + " needs on or off";
    s.lockOn = state == "on";
    steps.push_back(s);
    return "";
}

std::string mouseStep(const std::string& verb, std::istringstream& words, std::vector<ScriptStep>& steps) {
    ScriptStep s{ScriptStep::Mouse};
    // Wheel needs no test of its own: parseScript sends only these four verbs here.
    s.mouseAction = verb == "move"          ? ScriptStep::Move
                    : verb == "click"       ? ScriptStep::Click
                    : verb == "doubleclick" ? ScriptStep::DoubleClick
                                            : ScriptStep::Wheel;
    std::string rest, extra;
    if (!(words >> s.row >> s.column) || s.row < 0 || s.row >= ScreenRows || s.column < 0 || s.column >= ScreenColumns)
        return verb + " needs a row (0-24) and a column (0-79)";
    words >> rest;
    // A click without a button word passes all three branches and keeps the left button; a wheel
    // without a direction is refused.
    if (s.mouseAction == ScriptStep::Click && !rest.empty()) {
        if (rest != "left" && rest != "right") return "click takes left or right";
        s.button = rest == "right" ? MouseRightButton : MouseLeftButton;
    } else if (s.mouseAction == ScriptStep::Wheel) {
        if (rest != "up" && rest != "down") return "wheel takes up or down";
        s.notches = rest == "up" ? -1 : 1;
    } else if (!rest.empty()) {
        return verb + " takes a row and a column";
    }
    if (words >> extra) return "too many words";
    steps.push_back(s);
    return "";
}

}   // namespace

bool parseScript(const std::string& text, std::vector<ScriptStep>& steps, std::string& error) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        number++;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string why;
        // Matched before the line is split into words, so the blanks in the typed text survive:
        // "type  a" with two blanks types a blank and an a.
        if (line.compare(0, 5, "type ") == 0) {
            why = typedKeys(line.substr(5), steps);
        } else {
            std::istringstream words(line);
            std::string verb;
            if (!(words >> verb) || verb[0] == '#') continue;
            if (verb == "key")
                why = namedKeys(words, steps);
            else if (verb == "wait")
                why = waitStep(words, steps);
            else if (verb == "numlock" || verb == "capslock")
                why = lockStep(verb, words, steps);
            else if (verb == "move" || verb == "click" || verb == "doubleclick" || verb == "wheel")
                why = mouseStep(verb, words, steps);
            else if (verb == "screen")
                steps.push_back(ScriptStep{ScriptStep::Screen});
            else
                why = "unknown command '" + verb + "'";
        }
        if (!why.empty()) {
            error = "script line " + std::to_string(number) + ": " + why + ": " + line;
            return false;
        }
    }
    return true;
}

void ScriptDriver::idle(VirtualPc& pc) {
    // Like a key, what the mouse did is seen before the next line is read;
    // a program that does not look at the mouse never sees it.
    if (pc.mouseEventsPending()) {
        size_t left = pc.mouseEventsLeft();
        // Any change in the count shows that the program reads the mouse, and starts the patience
        // afresh. With 2 events left untouched, three polls return here and the fourth drops them
        // and goes on with the script.
        if (left != mouseLeft) mousePolls = 0;
        mouseLeft = left;
        if (++mousePolls < 4) return;
        pc.dropMouseEvents();
    }
    mousePolls = 0;
    mouseLeft = 0;
    // The poll after the one that read the last of them: a program looks at
    // the mouse after it looks for a key, so it acts on what it read (the
    // pointer it puts up, say) in the turn that follows, before this line.
    if (mouseToSettle) {
        mouseToSettle = false;
        return;
    }
    // Waits and screen prints use up no poll by themselves, so the loop goes straight on to what
    // follows them.
    for (;;) {
        if (waitLeft > 0) {
            // A wait of 5 with a quantum of 2 takes three polls: 2, 2 and 1. The quantum must be
            // above zero, or the wait would never run down.
            long step = waitLeft < quantum ? waitLeft : quantum;
            pc.advance((int32_t)step);
            waitLeft -= step;
            return;
        }
        if (next >= steps.size()) {
            // The closing wait is set up once; when it has run down, the flag lets the next pass
            // reach the throw.
            if (!afterStarted) {
                afterStarted = true;
                waitLeft = after;
                if (waitLeft > 0) continue;
            }
            throw ProgramStopped{};
        }
        // Moved on before the step is carried out, since most cases return from here and must not
        // be repeated.
        const ScriptStep& s = steps[next++];
        switch (s.kind) {
        case ScriptStep::Key: pc.pressKey(s.stroke.scan, s.stroke.character, s.stroke.shifts); return;
        case ScriptStep::Wait: waitLeft = s.centiseconds; break;
        case ScriptStep::Lock:
            // Like a key: the program runs on before the next line is read.
            pc.setLock(s.lockBit, s.lockOn);
            return;
        case ScriptStep::Screen:
            if (onScreen) onScreen(pc);
            break;
        case ScriptStep::Mouse:
            switch (s.mouseAction) {
            case ScriptStep::Move: pc.mouseMoveTo(s.row, s.column); break;
            case ScriptStep::Click: pc.mouseClick(s.row, s.column, s.button); break;
            case ScriptStep::DoubleClick:
                // Both clicks are made in one poll, with no virtual time let pass between them.
                pc.mouseClick(s.row, s.column, s.button);
                pc.mouseClick(s.row, s.column, s.button);
                break;
            case ScriptStep::Wheel: pc.mouseWheel(s.row, s.column, s.notches); break;
            }
            mouseToSettle = true;
            return;
        }
    }
}

}   // namespace virtualpc
