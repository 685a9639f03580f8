// The tools' words for what the system reports: its texts (which may break
// a line and indent the next) as one line, and the reason alone where the
// text ends with the name the tool puts in front of it.
#ifndef TOOLMESSAGE_H
#define TOOLMESSAGE_H

#include <string>

namespace toolmessage {

// text with each line break, and the blanks around it, made one blank.
inline std::string one_line(const std::string &text) {
    std::string line;
    for (char c : text) {
        if (c == '\n') c = ' ';
        if (c != ' ' || (!line.empty() && line.back() != ' ')) line += c;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

// The reason in text about name: text as one line, without a closing
// ": name" or " name".
inline std::string reason(const std::string &text, const std::string &name) {
    std::string line = one_line(text);
    for (const std::string &tail : {": " + name, " " + name}) {
        if (line.size() > tail.size() &&
            line.compare(line.size() - tail.size(), tail.size(), tail) == 0) {
            line.erase(line.size() - tail.size());
            break;
        }
    }
    return line;
}

} // namespace toolmessage

#endif
