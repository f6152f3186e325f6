/*
 * Reads the text form of scenes and templates into plain descriptions, without knowing which
 * components or properties exist. Parser goes through the text once by recursive descent, with one
 * function for each form, all moving the same position and line counter. The first problem stops
 * the parse: fail records it with its line and the callers pass the false upwards. The two free
 * functions at the end each use a fresh Parser, one for a whole file and one for a single value.
 */
#include "platform/data/scene_file.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace ty::data {
namespace {

// Bounds the recursion, so that deeply nested input ends in a message instead of exhausting the
// stack. Entities and values are counted separately, each from 0, and depth 64 itself is still
// allowed.
constexpr int kMaxDepth = 64;  // nesting of entities and values

// Bytes from 0x80 up are accepted as letters, which lets UTF-8 names through without decoding
// them. The parameter is unsigned because isalpha is undefined for negative values.
bool isIdentStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
bool isIdentChar(unsigned char c) { return std::isalnum(c) || c == '_' || c >= 0x80; }
// An unquoted path ends at a blank or at whatever may follow a value. The colon is excluded
// because it introduces the component type: "/Canvas/Panel:Text" stops after Panel.
bool isPathChar(unsigned char c) {
    return c > ' ' && c != ',' && c != ')' && c != ']' && c != '}' && c != ':' && c != '#' && c != '"';
}

// On success a parse function leaves pos_ just behind what it read; after a recorded error the
// position no longer matters. keyword and ident differ: on a mismatch they neither move nor record
// an error, so the caller can try another form.
class Parser {
public:
    Parser(const std::string& text, const std::string& file) : s_(text), file_(file) {}

    bool parseFile(FileDesc& out) {
        out.file = file_;
        if (s_.compare(0, 3, "\xEF\xBB\xBF") == 0) pos_ = 3;  // a UTF-8 byte-order mark from some editors
        skip();
        while (!atEnd()) {
            if (!keyword("entity")) return fail("expected 'entity' at the top level");
            EntityDesc e;
            // Roots read before the error stay in out, so its content is of use only when the
            // result is true.
            if (!parseEntity(e, 0)) return false;
            out.roots.push_back(std::move(e));
            skip();
        }
        return true;
    }

    bool parseSingleValue(Value& out) {
        skip();
        if (!parseValue(out, 0)) return false;
        skip();
        // "1 2" is refused here, while blanks, commas and comments after the value were skipped
        // and do no harm.
        if (!atEnd()) return fail("unexpected text after the value");
        return true;
    }

    const std::string& error() const { return error_; }

private:
    bool atEnd() const { return pos_ >= s_.size(); }
    // Gives '\0' past the end, so callers can compare the next character without asking atEnd
    // first.
    char peek(size_t ahead = 0) const { return pos_ + ahead < s_.size() ? s_[pos_ + ahead] : '\0'; }

    // The one place that advances line_. That is enough because no other form may run across a raw
    // newline; quoted text, for one, ends in an error there.
    void skip() {
        while (!atEnd()) {
            char c = s_[pos_];
            if (c == '\n') {
                ++line_;
                ++pos_;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == ',') {
                ++pos_;  // commas are optional separators
            } else if (c == '#') {
                while (!atEnd() && s_[pos_] != '\n') ++pos_;
            } else {
                break;
            }
        }
    }

    bool fail(const std::string& msg) {
        // Keeps the first message, which is the closest to the cause, even if a caller fails again
        // on the way out.
        if (error_.empty()) error_ = file_ + ":" + std::to_string(line_) + ": " + msg;
        return false;
    }

    // Consumes the identifier `word` when it stands next in full.
    bool keyword(const char* word) {
        size_t n = std::strlen(word);
        if (s_.compare(pos_, n, word) != 0) return false;
        // Guards against longer names: "entityCount" starts with "entity", but the C after it
        // makes this a different word.
        if (pos_ + n < s_.size() && isIdentChar(static_cast<unsigned char>(s_[pos_ + n]))) return false;
        pos_ += n;
        return true;
    }

    bool ident(std::string& out) {
        if (atEnd() || !isIdentStart(static_cast<unsigned char>(peek()))) return false;
        size_t start = pos_;
        while (!atEnd() && isIdentChar(static_cast<unsigned char>(peek()))) ++pos_;
        out = s_.substr(start, pos_ - start);
        return true;
    }

    bool string(std::string& out) {
        if (peek() != '"') return false;
        ++pos_;
        out.clear();
        while (true) {
            // Stopping at the end of the line reports a forgotten quote where it is, instead of
            // swallowing the lines that follow.
            if (atEnd() || peek() == '\n') return fail("unterminated text: a closing \" is missing");
            char c = s_[pos_++];
            if (c == '"') return true;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (atEnd()) return fail("unterminated text");
            char e = s_[pos_++];
            switch (e) {
                case 'n': out += '\n'; break;
                case 't': out += '\t'; break;
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case 'u': {
                    // Checked once for all four digits, so the loop can read them without testing
                    // for the end.
                    if (pos_ + 4 > s_.size()) return fail("\\u needs four hex digits");
                    unsigned cp = 0;
                    for (int i = 0; i < 4; ++i) {
                        char h = s_[pos_++];
                        cp <<= 4;
                        if (h >= '0' && h <= '9') cp |= static_cast<unsigned>(h - '0');
                        else if (h >= 'a' && h <= 'f') cp |= static_cast<unsigned>(h - 'a' + 10);
                        else if (h >= 'A' && h <= 'F') cp |= static_cast<unsigned>(h - 'A' + 10);
                        else return fail("\\u needs four hex digits");
                    }
                    if (cp < 0x80) {
                        out += static_cast<char>(cp);
                    } else if (cp < 0x800) {
                        out += static_cast<char>(0xC0 | (cp >> 6));
                        out += static_cast<char>(0x80 | (cp & 0x3F));
                    } else {
                        out += static_cast<char>(0xE0 | (cp >> 12));
                        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                        out += static_cast<char>(0x80 | (cp & 0x3F));
                    }
                    break;
                }
                default: return fail(std::string("unknown escape \\") + e + " in text");
            }
        }
    }

    bool name(std::string& out) {
        // Quotes allow names with blanks or punctuation. A fault inside the quotes keeps the
        // message that string gave it.
        if (peek() == '"') return string(out);
        if (ident(out)) return true;
        return fail("expected a name or \"text\"");
    }

    bool expect(char c, const std::string& what) {
        skip();
        if (peek() != c) return fail(std::string("expected '") + c + "' " + what);
        ++pos_;
        return true;
    }

    bool parseEntity(EntityDesc& e, int depth) {
        if (depth > kMaxDepth) return fail("entities nested too deeply");
        // Taken before skip, so it is the line of the word "entity" even when the name stands on a
        // later one.
        e.line = line_;
        skip();
        if (!name(e.name)) return false;
        if (!expect('{', "to open the entity's body")) return false;
        while (true) {
            skip();
            if (atEnd()) return fail("the body of entity '" + e.name + "' is not closed with '}'");
            if (peek() == '}') {
                ++pos_;
                return true;
            }
            // Remembered before the blanks after the word are skipped, as the colon or brace may
            // follow on another line.
            int itemLine = line_;
            // Tried before ident, which would accept the word too. It follows that no property or
            // component in a body can be called "entity" itself.
            if (keyword("entity")) {
                EntityDesc child;
                if (!parseEntity(child, depth + 1)) return false;
                e.children.push_back(std::move(child));
                continue;
            }
            std::string word;
            if (!ident(word)) return fail("expected a property, a component or 'entity'");
            skip();
            // The character after the word decides: "tag: Enemy" is a property, "Light { range: 5
            // }" a component with fields, and a word followed by neither a component without
            // fields.
            if (peek() == ':') {
                ++pos_;
                skip();
                FieldDesc f{word, {}, itemLine};
                if (!parseValue(f.value, 0)) return false;
                e.properties.push_back(std::move(f));
                continue;
            }
            ComponentDesc c;
            c.type = word;
            c.line = itemLine;
            if (peek() == '{') {
                ++pos_;
                if (!parseFields(c.fields, "component " + word)) return false;
            }
            e.components.push_back(std::move(c));
        }
    }

    // Fields up to the closing '}', which is consumed.
    bool parseFields(std::vector<FieldDesc>& out, const std::string& what, int depth = 0) {
        // Repeated names are kept here. parseValue refuses them in a record, and for a component
        // buildFile reports them.
        while (true) {
            skip();
            if (atEnd()) return fail(what + " is not closed with '}'");
            if (peek() == '}') {
                ++pos_;
                return true;
            }
            FieldDesc f;
            f.line = line_;
            if (!name(f.name)) return false;
            if (!expect(':', "after the field name '" + f.name + "'")) return false;
            skip();
            if (!parseValue(f.value, depth + 1)) return false;
            out.push_back(std::move(f));
        }
    }

    // Expects the opening character to be consumed already. It serves (1, 2, 3), [1 2 3] and the
    // arguments of a call alike. An empty list is valid, and (5) is a list of one, not a number.
    bool parseList(Value& out, char close, int depth) {
        out.kind = Value::Kind::List;
        while (true) {
            skip();
            if (atEnd()) return fail(std::string("a list is not closed with '") + close + "'");
            if (peek() == close) {
                ++pos_;
                return true;
            }
            Value item;
            if (!parseValue(item, depth + 1)) return false;
            out.items.push_back(std::move(item));
        }
    }

    bool parseNumber(Value& out) {
        const char* begin = s_.c_str() + pos_;
        char* end = nullptr;
        double d = std::strtod(begin, &end);
        if (end == begin) return fail("expected a number");
        std::string_view lit(begin, static_cast<size_t>(end - begin));
        // strtod also accepts hexadecimal, "inf" and "nan"; one of these letters in what it
        // consumed gives them away, as in 0x10 or -inf.
        if (lit.find_first_of("xXpPnN") != std::string_view::npos) return fail("expected a decimal number");
        // A literal beyond the range of double, such as 1e999, comes back from strtod as infinity.
        if (!std::isfinite(d)) return fail("the number " + std::string(lit) + " is too large");
        pos_ += static_cast<size_t>(end - begin);
        out = Value::fromNumber(d);
        // Goes by the spelling and not the value: 3 is integral, 3.0 and 3e0 are not.
        out.integral = lit.find_first_of(".eE") == std::string_view::npos;
        return true;
    }

    bool parsePath(Value& out) {
        out.kind = Value::Kind::Path;
        // Quotes serve names with blanks, and the type then follows the closing quote: @"/Main
        // Menu/Title":Text.
        if (peek() == '"') {
            if (!string(out.text)) return false;
        } else {
            size_t start = pos_;
            while (!atEnd() && isPathChar(static_cast<unsigned char>(peek()))) ++pos_;
            out.text = s_.substr(start, pos_ - start);
        }
        if (out.text.empty()) return fail("expected a path after '@', like @/Canvas/Panel");
        // Only the first character is checked here; whether the path leads anywhere shows when it
        // is resolved against the built entities.
        if (out.text[0] != '/' && out.text[0] != '.') return fail("a path starts with '/' (from the top) or '.' (from here)");
        if (peek() == ':') {
            ++pos_;
            if (!ident(out.componentType)) return fail("expected a component type after ':' in the path");
        }
        return true;
    }

    // name("...") forms: template, asset; call(...) for callbacks.
    bool parseCall(const std::string& word, Value& out, int depth) {
        ++pos_;  // '('
        Value args;
        // The arguments are read as an ordinary list that ends at ')'. Passing depth on makes
        // nested calls count towards the limit.
        if (!parseList(args, ')', depth)) return false;
        if (word == "template" || word == "asset") {
            if (args.items.size() != 1 || args.items[0].kind != Value::Kind::String)
                return fail(word + "(...) takes one name in quotes");
            out.kind = word == "template" ? Value::Kind::Template : Value::Kind::Asset;
            out.text = args.items[0].text;
            return true;
        }
        if (word == "call") {
            if (args.items.size() < 2 || args.items.size() > 3)
                return fail("call(...) takes a target, a method name and an optional argument");
            if (args.items[0].kind != Value::Kind::Path) return fail("call(...) needs a target @/path:Type first");
            if (args.items[1].kind != Value::Kind::Word && args.items[1].kind != Value::Kind::String)
                return fail("call(...) needs a method name second");
            // call(@/Door:Hinge, open, 3) becomes the record {target, method, argument}, the same
            // shape as one written out with braces. Without a third argument the field is absent
            // rather than null.
            out.kind = Value::Kind::Record;
            out.fields.emplace_back("target", args.items[0]);
            out.fields.emplace_back("method", args.items[1]);
            if (args.items.size() == 3) out.fields.emplace_back("argument", args.items[2]);
            return true;
        }
        return fail("unknown form '" + word + "(...)'; expected template, asset or call");
    }

    bool parseValue(Value& out, int depth) {
        if (depth > kMaxDepth) return fail("values nested too deeply");
        skip();
        out = Value{};
        // Set after the blanks are skipped, so it is the line where the value itself begins.
        out.line = line_;
        if (atEnd()) return fail("expected a value");
        char c = peek();
        if (c == '"') {
            out.kind = Value::Kind::String;
            return string(out.text);
        }
        if (c == '(' || c == '[') {
            ++pos_;
            return parseList(out, c == '(' ? ')' : ']', depth);
        }
        if (c == '{') {
            ++pos_;
            out.kind = Value::Kind::Record;
            std::vector<FieldDesc> fields;
            if (!parseFields(fields, "a record", depth)) return false;
            for (auto& f : fields) {
                if (out.field(f.name)) {
                    // Moves back from the closing brace to the line of the repeated field, so that
                    // the message points there. The parse ends here, so the counter is not needed
                    // again.
                    line_ = f.line;
                    return fail("the field '" + f.name + "' is set twice in the record");
                }
                out.fields.emplace_back(std::move(f.name), std::move(f.value));
            }
            return true;
        }
        if (c == '@') {
            ++pos_;
            return parsePath(out);
        }
        if (c == '-' || c == '+' || c == '.' || std::isdigit(static_cast<unsigned char>(c))) return parseNumber(out);
        std::string word;
        if (ident(word)) {
            int line = out.line;
            // The parenthesis must follow the word directly. With a blank between them, the word
            // is a value by itself and the parenthesis starts the next one.
            if (peek() == '(') {
                if (!parseCall(word, out, depth)) return false;
                out.line = line;
                return true;
            }
            // Other words stay as they are, and whoever converts the value decides what they mean,
            // as setProperty does with a layer name. Quoted "true" never gets here and remains
            // text.
            if (word == "true" || word == "false") out = Value::fromBool(word == "true");
            else if (word == "none" || word == "null") out = Value::null();
            else out = Value::word(word);
            // The assignments above replaced the whole value, its line included, so the line is
            // put back.
            out.line = line;
            return true;
        }
        return fail(std::string("unexpected '") + c + "'");
    }

    // A reference, so the text must outlive the parser; the free functions below use it only
    // within their own call.
    const std::string& s_;
    std::string file_;
    size_t pos_ = 0;
    int line_ = 1;
    std::string error_;
};

}  // namespace

bool parseFile(const std::string& text, const std::string& fileName, FileDesc& out, std::string& error) {
    Parser p(text, fileName);
    if (p.parseFile(out)) return true;
    error = p.error();
    return false;
}

bool parseValue(const std::string& text, Value& out, std::string& error) {
    // "value" takes the place of a file name, so messages read like "value:1: expected a number".
    Parser p(text, "value");
    if (p.parseSingleValue(out)) return true;
    error = p.error();
    return false;
}

}  // namespace ty::data
