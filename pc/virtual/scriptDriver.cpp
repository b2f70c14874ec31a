#include "pc/virtual/scriptDriver.h"

#include <cstdlib>
#include <sstream>

namespace virtualpc {

bool parseSeconds(const std::string& text, long& centiseconds) {
    if (text.empty()) return false;
    char* end;
    double seconds = std::strtod(text.c_str(), &end);
    if (*end || seconds < 0 || seconds > 1e7) return false;
    centiseconds = (long)(seconds * 100 + 0.5);
    return true;
}

bool parseScript(const std::string& text, std::vector<ScriptStep>& steps, std::string& error) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        number++;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        auto fail = [&](const std::string& why) {
            error = "script line " + std::to_string(number) + ": " + why + ": " + line;
            return false;
        };
        if (line.compare(0, 5, "type ") == 0) {
            for (size_t i = 5; i < line.size(); i++) {
                ScriptStep s{ScriptStep::Key};
                if (!keyStrokeOfCharacter((unsigned char)line[i], s.stroke)) return fail("cannot type this character");
                steps.push_back(s);
            }
            continue;
        }
        std::istringstream words(line);
        std::string verb;
        if (!(words >> verb) || verb[0] == '#') continue;
        if (verb == "key") {
            std::string name;
            int keys = 0;
            while (words >> name) {
                ScriptStep s{ScriptStep::Key};
                if (!keyStrokeOf(name, s.stroke)) return fail("unknown key '" + name + "'");
                steps.push_back(s);
                keys++;
            }
            if (keys == 0) return fail("key needs a key name");
        } else if (verb == "wait") {
            std::string amount, extra;
            ScriptStep s{ScriptStep::Wait};
            if (!(words >> amount) || !parseSeconds(amount, s.centiseconds) || (words >> extra))
                return fail("wait needs a number of seconds");
            steps.push_back(s);
        } else if (verb == "numlock" || verb == "capslock") {
            std::string state, extra;
            ScriptStep s{ScriptStep::Lock};
            s.lockBit = verb == "numlock" ? ShiftNumLock : ShiftCapsLock;
            if (!(words >> state) || (state != "on" && state != "off") || (words >> extra))
                return fail(verb + " needs on or off");
            s.lockOn = state == "on";
            steps.push_back(s);
        } else if (verb == "move" || verb == "click" || verb == "doubleclick" || verb == "wheel") {
            ScriptStep s{ScriptStep::Mouse};
            s.mouseAction = verb == "move"          ? ScriptStep::Move
                            : verb == "click"       ? ScriptStep::Click
                            : verb == "doubleclick" ? ScriptStep::DoubleClick
                                                    : ScriptStep::Wheel;
            std::string rest, extra;
            if (!(words >> s.row >> s.column) || s.row < 0 || s.row >= ScreenRows || s.column < 0 ||
                s.column >= ScreenColumns)
                return fail(verb + " needs a row (0-24) and a column (0-79)");
            words >> rest;
            if (s.mouseAction == ScriptStep::Click && !rest.empty()) {
                if (rest != "left" && rest != "right") return fail("click takes left or right");
                s.button = rest == "right" ? MouseRightButton : MouseLeftButton;
            } else if (s.mouseAction == ScriptStep::Wheel) {
                if (rest != "up" && rest != "down") return fail("wheel takes up or down");
                s.notches = rest == "up" ? -1 : 1;
            } else if (!rest.empty()) {
                return fail(verb + " takes a row and a column");
            }
            if (words >> extra) return fail("too many words");
            steps.push_back(s);
        } else if (verb == "screen") {
            steps.push_back(ScriptStep{ScriptStep::Screen});
        } else {
            return fail("unknown command '" + verb + "'");
        }
    }
    return true;
}

void ScriptDriver::idle(VirtualPc& pc) {
    // Like a key, what the mouse did is seen before the next line is read;
    // a program that does not look at the mouse never sees it.
    if (pc.mouseEventsPending()) {
        size_t left = pc.mouseEventsLeft();
        if (left != mouseLeft) mousePolls = 0;
        mouseLeft = left;
        if (++mousePolls < 4) return;
        pc.dropMouseEvents();
    }
    mousePolls = 0;
    mouseLeft = 0;
    for (;;) {
        if (waitLeft > 0) {
            long step = waitLeft < quantum ? waitLeft : quantum;
            pc.advance((int32_t)step);
            waitLeft -= step;
            return;
        }
        if (next >= steps.size()) {
            if (!afterStarted) {
                afterStarted = true;
                waitLeft = after;
                if (waitLeft > 0) continue;
            }
            throw ProgramStopped{};
        }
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
                pc.mouseClick(s.row, s.column, s.button);
                pc.mouseClick(s.row, s.column, s.button);
                break;
            case ScriptStep::Wheel: pc.mouseWheel(s.row, s.column, s.notches); break;
            }
            return;
        }
    }
}

}   // namespace virtualpc
