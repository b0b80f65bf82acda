// The formula evaluator and the formula calls: values, @functions, the stack
// machine over a compiled formula, and the compute handles of the calls.
#include "formula.h"
#include "internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

namespace core {

// The kind is left at its default, which must be text: DecodeItemValue and TextList also fill only
// the text vector and rely on it.
FormulaValue FormulaValue::Text(const std::string& text)
{
    FormulaValue v;
    v.texts.push_back(text);
    return v;
}

FormulaValue FormulaValue::Number(double number)
{
    FormulaValue v;
    v.kind = OMBRA_TYPE_NUMBER;
    v.numbers.push_back(number);
    return v;
}

FormulaValue FormulaValue::Time(const TIMEDATE& time)
{
    FormulaValue v;
    v.kind = OMBRA_TYPE_TIME;
    v.times.push_back(time);
    return v;
}

// Counts the entries of the one vector that the kind selects. The code that indexes a value by
// size() therefore has to keep the kind and the filled vector in step.
size_t FormulaValue::size() const
{
    return kind == OMBRA_TYPE_NUMBER ? numbers.size() : kind == OMBRA_TYPE_TIME ? times.size() : texts.size();
}

// Only the first number decides, so the list 0:1 is false and 1:0 is true. A text or a time is
// false whatever it holds, and so is a number list without entries.
bool FormulaValue::IsTrue() const
{
    return kind == OMBRA_TYPE_NUMBER && !numbers.empty() && numbers[0] != 0;
}

namespace {

std::string NumberText(double number)
{
    char text[64];
    // Whole numbers below 1e15 are written out in digits, so 1000000 does not turn into "1e+06".
    // The rest get 15 significant digits, which hides binary rounding: 0.1 prints as "0.1". From
    // 1e15 on, the exponent form appears.
    if (number == std::floor(number) && std::fabs(number) < 1e15)
        std::snprintf(text, sizeof text, "%.0f", number);
    else
        std::snprintf(text, sizeof text, "%.15g", number);
    return text;
}

std::string TimeText(const TIMEDATE& time)
{
    char text[80];
    // The string is built from this length rather than from a terminator. It starts at 0, so the
    // text is empty if the conversion leaves it untouched.
    uint16_t length = 0;
    ConvertTIMEDATEToText(nullptr, nullptr, &time, text, sizeof text, &length);
    return std::string(text, length);
}

}  // namespace

// Writes each entry in the form of its kind and puts the separator between entries only. One entry
// gives just its own text, which is how Texts() converts lists piece by piece.
std::string FormulaValue::AsText(const char* separator) const
{
    std::string text;
    for (size_t i = 0; i < size(); i++) {
        if (i)
            text += separator;
        text += kind == OMBRA_TYPE_NUMBER ? NumberText(numbers[i])
                : kind == OMBRA_TYPE_TIME ? TimeText(times[i])
                                          : texts[i];
    }
    return text;
}

// Produces the item form that DecodeItemValue reads back: a type word, then the data in the
// machine's own byte order. One entry gets the plain type, several get the list or range type.
// WriteField depends on the type word being the first two bytes.
std::vector<uint8_t> FormulaValue::Encode() const
{
    std::vector<uint8_t> bytes;
    auto put = [&bytes](const void* data, size_t length) {
        const uint8_t* p = (const uint8_t*)data;
        bytes.insert(bytes.end(), p, p + length);
    };
    auto putWord = [&put](uint16_t word) { put(&word, 2); };
    if (kind == OMBRA_TYPE_TEXT) {
        // An empty vector and a single entry both become plain text. The entry is cut at 0xFFF0
        // bytes, so that with the type word the whole is at most 0xFFF2 bytes and still fits a
        // 16-bit length.
        if (texts.size() <= 1) {
            putWord(OMBRA_TYPE_TEXT);
            if (!texts.empty())
                put(texts[0].data(), std::min<size_t>(texts[0].size(), 0xFFF0));
            return bytes;
        }
        putWord(OMBRA_TYPE_TEXT_LIST);
        putWord((uint16_t)texts.size());
        // All the lengths come before the first byte of text, because the reader finds the text
        // from the count alone. For "ab" and "c" the output is type, 2, 2, 1, "abc", 11 bytes in
        // total. Both loops must cut entries at the same limit, or the lengths would no longer
        // match the text.
        for (const std::string& t : texts)
            putWord((uint16_t)std::min<size_t>(t.size(), 0xFFFF));
        for (const std::string& t : texts)
            put(t.data(), std::min<size_t>(t.size(), 0xFFFF));
        return bytes;
    }
    // A number and a time both take 8 bytes, so one path can copy either vector as a block.
    const void* data = kind == OMBRA_TYPE_NUMBER ? (const void*)numbers.data() : (const void*)times.data();
    if (size() == 1) {
        putWord(kind);
        put(data, 8);
        return bytes;
    }
    // The code counts on each range type being one above its single type; DecodeItemValue
    // subtracts the one again. A value without entries also comes this way and is written as a
    // range of 0 entries.
    putWord((uint16_t)(kind + 1));  // the range type
    RANGE range = {(uint16_t)size(), 0};
    put(&range, sizeof range);
    put(data, 8 * size());
    return bytes;
}

// Turns the bytes of an item, type word first, into a value with at least one entry. Input that is
// absent, too short or of a type not handled here gives a single empty text, so callers need no
// error path.
FormulaValue DecodeItemValue(const uint8_t* value, uint32_t length)
{
    FormulaValue v;
    if (!value || length < 2) {
        v.texts.push_back(std::string());
        return v;
    }
    uint16_t type;
    std::memcpy(&type, value, 2);
    const uint8_t* data = value + 2;
    uint32_t size = length - 2;
    switch (type) {
    case OMBRA_TYPE_TEXT:
        v.texts.push_back(std::string((const char*)data, size));
        return v;
    case OMBRA_TYPE_TEXT_LIST: {
        uint16_t count = 0;
        if (size >= 2)
            std::memcpy(&count, data, 2);
        // The text starts after the count word and one length word per entry: with 3 entries that
        // is 2 + 6 = 8. The loop's test of this offset against the size also keeps the reads of
        // the length table inside the data.
        uint32_t offset = 2 + 2u * count;
        for (uint16_t i = 0; i < count && offset <= size; i++) {
            uint16_t entry;
            std::memcpy(&entry, data + 2 + 2 * i, 2);
            // A length that runs past the end is cut to what is left. With 5 bytes remaining, an
            // entry that claims 9 yields 5 bytes, and later entries come out empty.
            entry = (uint16_t)std::min<uint32_t>(entry, size - offset);
            v.texts.push_back(std::string((const char*)data + offset, entry));
            offset += entry;
        }
        if (v.texts.empty())
            v.texts.push_back(std::string());
        return v;
    }
    case OMBRA_TYPE_NUMBER:
    case OMBRA_TYPE_TIME:
        if (size >= 8) {
            v.kind = type;
            if (type == OMBRA_TYPE_NUMBER) {
                double d;
                std::memcpy(&d, data, 8);
                v.numbers.push_back(d);
            } else {
                TIMEDATE t;
                std::memcpy(&t, data, 8);
                v.times.push_back(t);
            }
            return v;
        }
        break;
    case OMBRA_TYPE_NUMBER_RANGE:
    case OMBRA_TYPE_TIME_RANGE: {
        RANGE range = {};
        if (size >= sizeof range)
            std::memcpy(&range, data, sizeof range);
        // The entry count is checked against the real size before anything is read. A range
        // claiming more entries than the data holds is dropped as a whole and becomes the empty
        // text.
        if (size < sizeof range + 8u * range.listEntries)
            break;
        // Range types lie one above their single type, so this gives the kind of the entries and
        // matches the step up in Encode.
        v.kind = (uint16_t)(type - 1);
        for (uint16_t i = 0; i < range.listEntries; i++) {
            const uint8_t* entry = data + sizeof range + 8 * i;
            if (v.kind == OMBRA_TYPE_NUMBER) {
                double d;
                std::memcpy(&d, entry, 8);
                v.numbers.push_back(d);
            } else {
                TIMEDATE t;
                std::memcpy(&t, entry, 8);
                v.times.push_back(t);
            }
        }
        // A range with 0 entries must not leave as a number or time without values, so the kind
        // goes back to text and the shared ending supplies the empty entry.
        if (v.size())
            return v;
        v.kind = OMBRA_TYPE_TEXT;
        break;
    }
    // The first 8 bytes are skipped and the remainder is taken as the text.
    case OMBRA_TYPE_USERID:
        if (size >= 8) {
            v.texts.push_back(std::string((const char*)data + 8, size - 8));
            return v;
        }
        break;
    default:
        break;
    }
    v.kind = OMBRA_TYPE_TEXT;
    v.texts.assign(1, std::string());
    return v;
}

// Reads an item by name. A null note and a failed lookup both give the empty text, which is what
// lets a formula compare an absent item with "" without an error.
FormulaValue NoteItemValue(NoteHandle note, const char* name)
{
    BLOCKID value;
    uint32_t length = 0;
    if (!note || QSFItemInfo(note, name, (uint16_t)std::strlen(name), nullptr, nullptr, &value, &length))
        return FormulaValue::Text(std::string());
    const uint8_t* bytes = (const uint8_t*)OSLockBlock(value, nullptr);
    // The value is copied out of the block before the unlock, so nothing in it points into the
    // block afterwards. If the lock gives no address, length 0 makes the decoder return the empty
    // text.
    FormulaValue v = DecodeItemValue(bytes, bytes ? length : 0);
    OSUnlockBlock(value);
    return v;
}

namespace {

// These numbers are the id bytes that FOP_CALL reads from compiled code. Inserting or reordering
// entries would make formulas compiled earlier call different functions. F_YEAR, F_MONTH and F_DAY
// must also stay adjacent and in this order, since Call passes their distance from F_YEAR to
// TimeField.
enum Function {
    F_ALL, F_TRUE, F_FALSE, F_CONTAINS, F_BEGINS, F_ENDS, F_UPPERCASE, F_LOWERCASE, F_TRIM, F_TEXT,
    F_TEXTTONUMBER, F_LENGTH, F_ELEMENTS, F_ISAVAILABLE, F_ISUNAVAILABLE, F_IF, F_CREATED, F_MODIFIED, F_NOW,
    F_TODAY, F_YEAR, F_MONTH, F_DAY, F_LEFT, F_RIGHT, F_SUBSET, F_IMPLODE, F_SUM, F_NOTEID, F_DOCUMENTUNIQUEID,
    F_ISRESPONSEDOC, F_ISMEMBER
};

// The argument limits are handed out through FormulaFunctionId. The upper limit of 255 fits the
// single byte in which FOP_CALL carries its argument count.
struct FunctionDef {
    const char* name;
    int id, minArgs, maxArgs;
};

const FunctionDef kFunctions[] = {
    {"ALL", F_ALL, 0, 0}, {"TRUE", F_TRUE, 0, 0}, {"FALSE", F_FALSE, 0, 0}, {"CONTAINS", F_CONTAINS, 2, 2},
    {"BEGINS", F_BEGINS, 2, 2}, {"ENDS", F_ENDS, 2, 2}, {"UPPERCASE", F_UPPERCASE, 1, 1},
    {"LOWERCASE", F_LOWERCASE, 1, 1}, {"TRIM", F_TRIM, 1, 1}, {"TEXT", F_TEXT, 1, 1},
    {"TEXTTONUMBER", F_TEXTTONUMBER, 1, 1}, {"LENGTH", F_LENGTH, 1, 1}, {"ELEMENTS", F_ELEMENTS, 1, 1},
    {"ISAVAILABLE", F_ISAVAILABLE, 1, 1}, {"ISUNAVAILABLE", F_ISUNAVAILABLE, 1, 1}, {"IF", F_IF, 3, 255},
    {"CREATED", F_CREATED, 0, 0}, {"MODIFIED", F_MODIFIED, 0, 0}, {"NOW", F_NOW, 0, 0}, {"TODAY", F_TODAY, 0, 0},
    {"YEAR", F_YEAR, 1, 1}, {"MONTH", F_MONTH, 1, 1}, {"DAY", F_DAY, 1, 1}, {"LEFT", F_LEFT, 2, 2},
    {"RIGHT", F_RIGHT, 2, 2}, {"SUBSET", F_SUBSET, 2, 2}, {"IMPLODE", F_IMPLODE, 1, 2}, {"SUM", F_SUM, 1, 255},
    {"NOTEID", F_NOTEID, 0, 0}, {"DOCUMENTUNIQUEID", F_DOCUMENTUNIQUEID, 0, 0},
    {"ISRESPONSEDOC", F_ISRESPONSEDOC, 0, 0}, {"ISMEMBER", F_ISMEMBER, 2, 2},
};

FormulaValue Bool(bool value)
{
    return FormulaValue::Number(value ? 1 : 0);
}

std::string Upper(std::string text)
{
    // The cast to unsigned char is required, because toupper is undefined for negative values and
    // a plain char above 127 can be negative. The change is made byte by byte.
    for (char& c : text)
        c = (char)std::toupper((unsigned char)c);
    return text;
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = (char)std::tolower((unsigned char)c);
    return text;
}

// The value's entries as texts (numbers and times written out).
std::vector<std::string> Texts(const FormulaValue& v)
{
    if (v.kind == OMBRA_TYPE_TEXT)
        return v.texts;
    std::vector<std::string> texts;
    for (size_t i = 0; i < v.size(); i++) {
        FormulaValue one;
        one.kind = v.kind;
        if (v.kind == OMBRA_TYPE_NUMBER)
            one.numbers.push_back(v.numbers[i]);
        else
            one.times.push_back(v.times[i]);
        texts.push_back(one.AsText());
    }
    return texts;
}

// A text value is kept at one entry or more, so a list that lost all its entries, as in TRIM of
// blanks only, becomes a single empty text.
FormulaValue TextList(std::vector<std::string> texts)
{
    FormulaValue v;
    v.texts = std::move(texts);
    if (v.texts.empty())
        v.texts.push_back(std::string());
    return v;
}

// Three-way comparison of entry i of a and entry j of b (same kind).
int CompareEntries(const FormulaValue& a, size_t i, const FormulaValue& b, size_t j)
{
    if (a.kind == OMBRA_TYPE_NUMBER)
        return a.numbers[i] < b.numbers[j] ? -1 : a.numbers[i] > b.numbers[j] ? 1 : 0;
    if (a.kind == OMBRA_TYPE_TIME)
        return TimeDateCollate(&a.times[i], &b.times[j]);
    int c = _stricmp(a.texts[i].c_str(), b.texts[j].c_str());
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

bool IsEmptyText(const FormulaValue& v)
{
    return v.kind == OMBRA_TYPE_TEXT && (v.texts.empty() || (v.texts.size() == 1 && v.texts[0].empty()));
}

// Runs compiled code once. Operands are pushed, and operators and calls replace them with their
// result. The stack, the variables and the modified flag are not reset by Run, so each evaluation
// needs a new object, as EvaluateFormula provides.
class Machine {
public:
    Machine(NoteHandle note) : note_(note) {}

    // Executes the code from front to back; there are no jumps. The three outputs are written only
    // when the end is reached, and an error returns at once without setting them. Fields written
    // before the error stay written in the note.
    CoreStatus Run(const uint8_t* code, size_t length, FormulaValue& result, bool* selected, bool* modified)
    {
        bool haveSelect = false, select = false;
        // Holds the value of the latest finished statement. It starts as the empty text, so empty
        // code succeeds with that result and selects nothing.
        FormulaValue last = FormulaValue::Text(std::string());
        size_t pc = 0;
        while (pc < length) {
            uint8_t op = code[pc++];
            switch (op) {
            case FOP_TEXT:
            case FOP_ITEM:
            case FOP_FIELD:
            case FOP_ASSIGN: {
                // These four operations carry a 16-bit byte count followed by that many bytes.
                // Both parts are checked against the end of the code before they are read.
                if (pc + 2 > length)
                    return CORE_ERR_FORMULA_BAD;
                uint16_t n;
                std::memcpy(&n, code + pc, 2);
                pc += 2;
                if (pc + n > length)
                    return CORE_ERR_FORMULA_BAD;
                std::string text((const char*)code + pc, n);
                pc += n;
                if (op == FOP_TEXT) {
                    stack_.push_back(FormulaValue::Text(text));
                } else if (op == FOP_ITEM) {
                    // A variable hides an item of the same name. Variable names are stored in
                    // upper case, so assigning to Total and reading TOTAL meet; the note gets the
                    // name as it was written.
                    auto var = variables_.find(Upper(text));
                    stack_.push_back(var != variables_.end() ? var->second : NoteItemValue(note_, text.c_str()));
                } else {
                    if (stack_.empty())
                        return CORE_ERR_FORMULA_BAD;
                    last = Pop();
                    // An assignment lives only in this run, while a field goes into the note. A
                    // later read of a field therefore comes back from the note, and without a note
                    // it finds the empty text.
                    if (op == FOP_ASSIGN)
                        variables_[Upper(text)] = last;
                    else if (CoreStatus status = WriteField(text, last))
                        return status;
                }
                break;
            }
            case FOP_NUMBER:
            case FOP_TIME: {
                if (pc + 8 > length)
                    return CORE_ERR_FORMULA_BAD;
                if (op == FOP_NUMBER) {
                    double d;
                    std::memcpy(&d, code + pc, 8);
                    stack_.push_back(FormulaValue::Number(d));
                } else {
                    TIMEDATE t;
                    std::memcpy(&t, code + pc, 8);
                    stack_.push_back(FormulaValue::Time(t));
                }
                pc += 8;
                break;
            }
            case FOP_CALL: {
                // The count is compared with the stack before the arguments are taken, otherwise
                // the iterator below would point before its beginning.
                if (pc + 2 > length || code[pc + 1] > stack_.size())
                    return CORE_ERR_FORMULA_BAD;
                uint8_t id = code[pc], count = code[pc + 1];
                pc += 2;
                // The arguments were pushed left to right, so this copy keeps their order and
                // args[0] is the first one. With a stack of 5 and a count of 2, entries 3 and 4
                // are taken and 3 remain.
                std::vector<FormulaValue> args(stack_.end() - count, stack_.end());
                stack_.resize(stack_.size() - count);
                FormulaValue value;
                if (CoreStatus status = Call(id, args, value))
                    return status;
                stack_.push_back(value);
                break;
            }
            case FOP_BINARY: {
                if (pc + 1 > length || stack_.size() < 2)
                    return CORE_ERR_FORMULA_BAD;
                char oper = (char)code[pc++];
                // The right operand lies on top and has to be popped first. For 7 - 2 the code
                // pushes 7 and then 2, so b is 2 and a is 7; the other order would give -5.
                FormulaValue b = Pop(), a = Pop(), value;
                if (CoreStatus status = Binary(oper, a, b, value))
                    return status;
                stack_.push_back(value);
                break;
            }
            case FOP_NOT:
            case FOP_NEGATE: {
                if (stack_.empty())
                    return CORE_ERR_FORMULA_BAD;
                FormulaValue a = Pop();
                if (op == FOP_NOT) {
                    if (a.kind != OMBRA_TYPE_NUMBER)
                        return CORE_ERR_FORMULA_TYPE;
                    // The result is one number based on the first entry alone, so negating 0:1
                    // gives 1. Negation by sign further down works on the whole list instead.
                    stack_.push_back(Bool(!a.IsTrue()));
                } else {
                    if (a.kind != OMBRA_TYPE_NUMBER)
                        return CORE_ERR_FORMULA_TYPE;
                    for (double& d : a.numbers)
                        d = -d;
                    stack_.push_back(a);
                }
                break;
            }
            case FOP_SELECT:
                if (stack_.empty())
                    return CORE_ERR_FORMULA_BAD;
                // Selection does not end the run. Later statements still execute, and a further
                // select replaces the earlier answer.
                last = Pop();
                haveSelect = true;
                select = last.IsTrue();
                break;
            case FOP_DROP:
                if (stack_.empty())
                    return CORE_ERR_FORMULA_BAD;
                last = Pop();
                break;
            default:
                return CORE_ERR_FORMULA_BAD;
            }
        }
        // A value still on the stack, such as a final expression that was not dropped, takes
        // precedence over the last finished statement.
        if (!stack_.empty())
            last = stack_.back();
        result = last;
        // Without any select, the truth of the final value decides. A formula that ends in 1
        // matches, and one that ends in a text does not.
        if (selected)
            *selected = haveSelect ? select : last.IsTrue();
        if (modified)
            *modified = modified_;
        return 0;
    }

private:
    // The caller must have checked that the stack is not empty; each operation does so and reports
    // a bad formula otherwise.
    FormulaValue Pop()
    {
        FormulaValue v = std::move(stack_.back());
        stack_.pop_back();
        return v;
    }

    // Replaces a field by deleting the items of that name and appending the new one; without the
    // deletion the old value would remain beside it. The deletion's status is not used.
    CoreStatus WriteField(const std::string& name, const FormulaValue& value)
    {
        if (!note_)
            return 0;  // nothing to change without a note
        QSFItemDeleteByName(note_, name.c_str());
        std::vector<uint8_t> bytes = value.Encode();
        uint16_t type;
        // Encode puts the type in front, but the append call takes it as a separate argument, so
        // the word is read here and the data starts 2 bytes later.
        std::memcpy(&type, bytes.data(), 2);
        if (CoreStatus status = QSFItemAppend(note_, ITEM_SUMMARY, name.c_str(), (uint16_t)name.size(), type,
                                              bytes.data() + 2, (uint32_t)bytes.size() - 2))
            return status;
        modified_ = true;
        return 0;
    }

    // Applies one operator to two finished values. The order of the tests matters: logic first,
    // then mixed kinds, so that everything below can assume equal kinds and index both sides by
    // the same vector.
    CoreStatus Binary(char oper, const FormulaValue& a, const FormulaValue& b, FormulaValue& out)
    {
        // Both sides were computed before this point, so there is no short cut that skips the
        // right one. Only the first number of each side counts.
        if (oper == '&' || oper == '|') {
            if (a.kind != OMBRA_TYPE_NUMBER || b.kind != OMBRA_TYPE_NUMBER)
                return CORE_ERR_FORMULA_TYPE;
            out = Bool(oper == '&' ? a.IsTrue() && b.IsTrue() : a.IsTrue() || b.IsTrue());
            return 0;
        }
        if (a.kind != b.kind) {
            // Only the empty text (NULL, an absent item) meets another type:
            // nothing equals it.
            if (std::strchr("=n", oper) && (IsEmptyText(a) || IsEmptyText(b))) {
                out = Bool(oper == 'n');
                return 0;
            }
            return CORE_ERR_FORMULA_TYPE;
        }
        if (oper == ':') {
            // The kinds are equal here, so just one of the three inserts adds entries. An empty
            // text is kept as an entry: "" : "x" has two.
            out = a;
            out.texts.insert(out.texts.end(), b.texts.begin(), b.texts.end());
            out.numbers.insert(out.numbers.end(), b.numbers.begin(), b.numbers.end());
            out.times.insert(out.times.end(), b.times.begin(), b.times.end());
            return 0;
        }
        if (std::strchr("=n<>lg", oper)) {
            // Lists compare entry by entry with every entry of the other side:
            // true when any pair satisfies the comparison ('n' is the negation of '=').
            bool any = false;
            for (size_t i = 0; i < a.size() && !any; i++)
                for (size_t j = 0; j < b.size() && !any; j++) {
                    int c = CompareEntries(a, i, b, j);
                    // The letters l and g stand for less-or-equal and greater-or-equal. For 1:2 =
                    // 2:3 the pair 2 and 2 matches, so '=' is true and 'n' is false; 1:2 < 2:3 is
                    // true through 1 and 2.
                    any = oper == '=' || oper == 'n' ? c == 0
                          : oper == '<'              ? c < 0
                          : oper == '>'              ? c > 0
                          : oper == 'l'              ? c <= 0
                                                     : c >= 0;
                }
            out = Bool(oper == 'n' ? !any : any);
            return 0;
        }
        // Arithmetic (and text concatenation with '+') pair by pair, the
        // shorter list repeating its last entry.
        size_t n = std::max(a.size(), b.size());
        if (!a.size() || !b.size())
            return CORE_ERR_FORMULA_TYPE;
        out = FormulaValue();
        out.kind = a.kind;
        if (a.kind == OMBRA_TYPE_TEXT) {
            if (oper != '+')
                return CORE_ERR_FORMULA_TYPE;
            for (size_t i = 0; i < n; i++)
                out.texts.push_back(a.texts[std::min(i, a.size() - 1)] + b.texts[std::min(i, b.size() - 1)]);
            return 0;
        }
        if (a.kind != OMBRA_TYPE_NUMBER)
            return CORE_ERR_FORMULA_TYPE;
        // For 1:2:3 + 10:20 the pairs are 1+10, 2+20 and 3+20, giving 11:22:23. A zero divisor in
        // any pair fails the whole operation, not just that entry.
        for (size_t i = 0; i < n; i++) {
            double x = a.numbers[std::min(i, a.size() - 1)], y = b.numbers[std::min(i, b.size() - 1)];
            if (oper == '/' && y == 0)
                return CORE_ERR_FORMULA_DIVIDE;
            out.numbers.push_back(oper == '+' ? x + y : oper == '-' ? x - y : oper == '*' ? x * y : x / y);
        }
        return 0;
    }

    // The selector is 0 for year, 1 for month and 2 for day. The stored time is converted to local
    // time first, so a moment near midnight yields the local date. A list gives one number per
    // entry.
    CoreStatus TimeField(const FormulaValue& a, int which, FormulaValue& out)
    {
        if (a.kind != OMBRA_TYPE_TIME)
            return CORE_ERR_FORMULA_TYPE;
        out = FormulaValue();
        out.kind = OMBRA_TYPE_NUMBER;
        for (const TIMEDATE& t : a.times) {
            TIME fields = {};
            fields.GM = t;
            TimeGMToLocal(&fields);
            out.numbers.push_back(which == 0 ? fields.year : which == 1 ? fields.month : fields.day);
        }
        return 0;
    }

    CoreStatus Call(uint8_t id, std::vector<FormulaValue>& args, FormulaValue& out)
    {
        switch (id) {
        case F_ALL:
        case F_TRUE:
            out = Bool(true);
            return 0;
        case F_FALSE:
            out = Bool(false);
            return 0;
        case F_CONTAINS:
        case F_BEGINS:
        case F_ENDS: {
            std::vector<std::string> hay = Texts(args[0]), needles = Texts(args[1]);
            bool any = false;
            for (const std::string& h : hay)
                for (const std::string& n : needles) {
                    // A longer needle cannot match, and skipping it keeps the subtraction for ENDS
                    // from wrapping below zero. An empty needle matches everything. One hit
                    // between any text and any needle is enough.
                    if (n.size() > h.size())
                        continue;
                    any = any || (id == F_CONTAINS ? h.find(n) != std::string::npos
                                  : id == F_BEGINS ? h.compare(0, n.size(), n) == 0
                                                   : h.compare(h.size() - n.size(), n.size(), n) == 0);
                }
            out = Bool(any);
            return 0;
        }
        case F_UPPERCASE:
        case F_LOWERCASE:
        case F_TRIM: {
            if (args[0].kind != OMBRA_TYPE_TEXT)
                return CORE_ERR_FORMULA_TYPE;
            std::vector<std::string> texts;
            for (const std::string& t : args[0].texts) {
                if (id == F_TRIM) {
                    size_t b = t.find_first_not_of(" \t");
                    if (b == std::string::npos)
                        continue;  // an empty entry leaves the list
                    // Blanks and tabs go from both ends, inner ones stay. For "  ab " the first
                    // kept position is 2 and the last is 3, so 2 characters are taken.
                    texts.push_back(t.substr(b, t.find_last_not_of(" \t") - b + 1));
                } else {
                    texts.push_back(id == F_UPPERCASE ? Upper(t) : Lower(t));
                }
            }
            out = TextList(texts);
            return 0;
        }
        case F_TEXT:
            out = TextList(Texts(args[0]));
            return 0;
        case F_TEXTTONUMBER: {
            out = FormulaValue();
            out.kind = OMBRA_TYPE_NUMBER;
            for (const std::string& t : Texts(args[0])) {
                char* end;
                double d = std::strtod(t.c_str(), &end);
                // Only a text with no number at its start is an error, and that includes the empty
                // text. Trailing characters are ignored: "12abc" gives 12.
                if (end == t.c_str())
                    return CORE_ERR_FORMULA_TYPE;
                out.numbers.push_back(d);
            }
            return 0;
        }
        case F_LENGTH: {
            out = FormulaValue();
            out.kind = OMBRA_TYPE_NUMBER;
            // Numbers and times are measured by their written form, so 12.5 has length 4. Lengths
            // are in bytes, one result per entry.
            for (const std::string& t : Texts(args[0]))
                out.numbers.push_back((double)t.size());
            return 0;
        }
        case F_ELEMENTS: {
            const FormulaValue& a = args[0];
            // A single empty text stands for "no value" and counts as 0 elements, although size()
            // reports 1.
            bool empty = a.kind == OMBRA_TYPE_TEXT && a.texts.size() == 1 && a.texts[0].empty();
            out = FormulaValue::Number(empty ? 0 : (double)a.size());
            return 0;
        }
        case F_ISAVAILABLE:
        case F_ISUNAVAILABLE: {
            std::string name = args[0].kind == OMBRA_TYPE_TEXT && !args[0].texts.empty() ? args[0].texts[0] : "";
            // Only the note is asked, so a variable of that name does not make an item available.
            // Without a note each name counts as unavailable.
            bool present = note_ && !QSFItemInfo(note_, name.c_str(), (uint16_t)name.size(), nullptr, nullptr,
                                                 nullptr, nullptr);
            out = Bool(id == F_ISAVAILABLE ? present : !present);
            return 0;
        }
        case F_IF: {
            // Conditions and results come in pairs followed by one default, so the count must be
            // odd. With 5 arguments, 0 and 2 are conditions, 1 and 3 their results, and 4 is the
            // default. All of them are already evaluated; this only picks one.
            if (args.size() % 2 == 0)
                return CORE_ERR_FORMULA_ARGUMENTS;
            for (size_t i = 0; i + 1 < args.size(); i += 2)
                if (args[i].IsTrue()) {
                    out = args[i + 1];
                    return 0;
                }
            out = args.back();
            return 0;
        }
        case F_CREATED:
        case F_MODIFIED: {
            // Zeroed first, so without a note the result is a defined time value rather than
            // leftover memory.
            TIMEDATE t{};
            if (note_)
                QSFNoteGetInfo(note_, id == F_CREATED ? NOTE_INFO_CREATED : NOTE_INFO_MODIFIED, &t);
            out = FormulaValue::Time(t);
            return 0;
        }
        case F_NOW:
        case F_TODAY: {
            TIMEDATE t;
            OSCurrentTIMEDATE(&t);
            if (id == F_TODAY)
                t.word[1] = TIMEDATE_ANY;
            out = FormulaValue::Time(t);
            return 0;
        }
        case F_YEAR:
        case F_MONTH:
        case F_DAY:
            return TimeField(args[0], id - F_YEAR, out);
        case F_LEFT:
        case F_RIGHT: {
            if (args[1].kind != OMBRA_TYPE_NUMBER || args[1].numbers.empty())
                return CORE_ERR_FORMULA_TYPE;
            size_t n = (size_t)std::max(0.0, args[1].numbers[0]);
            std::vector<std::string> texts;
            // The count is cut to a whole number and a negative one acts as 0. For RIGHT of
            // "abcde" with 2 the start is 5 - 2 = 3, giving "de"; a count of 9 is limited to 5 and
            // returns the whole text.
            for (const std::string& t : Texts(args[0]))
                texts.push_back(id == F_LEFT ? t.substr(0, n) : t.substr(t.size() - std::min(n, t.size())));
            out = TextList(texts);
            return 0;
        }
        case F_SUBSET: {
            if (args[1].kind != OMBRA_TYPE_NUMBER || args[1].numbers.empty() || args[1].numbers[0] == 0)
                return CORE_ERR_FORMULA_ARGUMENTS;
            FormulaValue a = args[0];
            long n = (long)args[1].numbers[0];
            // A positive count keeps entries from the front, a negative one from the end. With 5
            // entries, -2 keeps 2 starting at index 3, and 2 keeps those at 0 and 1. A count
            // beyond the size keeps the whole list.
            size_t size = a.size(), keep = std::min<size_t>((size_t)std::labs(n), size);
            size_t from = n > 0 ? 0 : size - keep;
            if (a.kind == OMBRA_TYPE_TEXT)
                a.texts = std::vector<std::string>(a.texts.begin() + from, a.texts.begin() + from + keep);
            else if (a.kind == OMBRA_TYPE_NUMBER)
                a.numbers = std::vector<double>(a.numbers.begin() + from, a.numbers.begin() + from + keep);
            else
                a.times = std::vector<TIMEDATE>(a.times.begin() + from, a.times.begin() + from + keep);
            out = a;
            return 0;
        }
        case F_IMPLODE: {
            std::string separator = args.size() > 1 ? args[1].AsText() : " ";
            std::string text;
            std::vector<std::string> texts = Texts(args[0]);
            for (size_t i = 0; i < texts.size(); i++)
                text += (i ? separator : "") + texts[i];
            out = FormulaValue::Text(text);
            return 0;
        }
        case F_SUM: {
            double sum = 0;
            // Adds up every entry of every argument, so the sum of 1:2 and 3 is 6. One argument of
            // another kind fails the call.
            for (const FormulaValue& a : args) {
                if (a.kind != OMBRA_TYPE_NUMBER)
                    return CORE_ERR_FORMULA_TYPE;
                for (double d : a.numbers)
                    sum += d;
            }
            out = FormulaValue::Number(sum);
            return 0;
        }
        case F_NOTEID:
        case F_DOCUMENTUNIQUEID: {
            // Stays empty without a note, so both functions then return the empty text instead of
            // an error.
            char text[40] = "";
            if (note_ && id == F_NOTEID) {
                NoteId noteId = 0;
                QSFNoteGetInfo(note_, NOTE_INFO_ID, &noteId);
                // The id is padded to eight hexadecimal digits, so 0x8F6 becomes "NT000008F6".
                std::snprintf(text, sizeof text, "NT%08lX", (unsigned long)noteId);
            } else if (note_) {
                UNIVERSALNOTEID unid{};
                QSFNoteGetInfo(note_, NOTE_INFO_OID, &unid);
                std::snprintf(text, sizeof text, "%08lX%08lX%08lX%08lX", (unsigned long)unid.file.word[0],
                              (unsigned long)unid.file.word[1], (unsigned long)unid.note.word[0],
                              (unsigned long)unid.note.word[1]);
            }
            out = FormulaValue::Text(text);
            return 0;
        }
        case F_ISRESPONSEDOC:
            // The note counts as a response when it has a $REF item; the item's content is not
            // looked at.
            out = Bool(note_ && !QSFItemInfo(note_, "$REF", 4, nullptr, nullptr, nullptr, nullptr));
            return 0;
        case F_ISMEMBER: {
            std::vector<std::string> what = Texts(args[0]), in = Texts(args[1]);
            bool all = true;
            // Every entry on the left must occur on the right: a:b in a:b:c is true, a:d is not.
            // Entries are compared as texts, so the number 1 matches the text "1".
            for (const std::string& w : what)
                all = all && std::find(in.begin(), in.end(), w) != in.end();
            out = Bool(all);
            return 0;
        }
        default:
            return CORE_ERR_FORMULA_BAD;
        }
    }

    // Null is allowed: item reads then give the empty text and field writes do nothing.
    NoteHandle note_;
    std::vector<FormulaValue> stack_;
    std::map<std::string, FormulaValue> variables_;
    // Set once a field has been appended, even when the new value equals the old one.
    bool modified_ = false;
};

}  // namespace

// Names are matched exactly against the upper-case table, so callers must pass upper case without
// the leading @. Both limit pointers must be valid; they are left alone when the name is unknown
// and -1 is returned.
int FormulaFunctionId(const std::string& name, int* minArgs, int* maxArgs)
{
    for (const FunctionDef& f : kFunctions)
        if (name == f.name) {
            *minArgs = f.minArgs;
            *maxArgs = f.maxArgs;
            return f.id;
        }
    return -1;
}

// The availability tests need the item's name as their argument. If the item's value were passed
// instead, Call would look up an item named after that value.
bool FormulaFunctionTakesName(int id)
{
    return id == F_ISAVAILABLE || id == F_ISUNAVAILABLE;
}

CoreStatus EvaluateFormula(const void* compiled, size_t size, NoteHandle note, FormulaValue& result, bool* selected,
                           bool* modified)
{
    // The size comes from the compiled formula itself and must fit in the memory given. Bytes
    // after it are ignored.
    size_t whole = CompiledFormulaSize(compiled);
    if (!whole || whole > size)
        return CORE_ERR_FORMULA_BAD;
    uint16_t textLength;
    std::memcpy(&textLength, (const uint8_t*)compiled + 2, 2);
    // An 8-byte header with the text length at offset 2 comes first, then the formula text, then
    // the code. With 20 bytes of text and a total of 60, the code starts at 28 and is 32 bytes
    // long.
    const uint8_t* code = (const uint8_t*)compiled + 8 + textLength;
    Machine machine(note);
    return machine.Run(code, whole - 8 - textLength, result, selected, modified);
}

}  // namespace core

namespace {

typedef std::vector<uint8_t> Computation;  // the compiled formula

// The table is created at the first call and then shared by all the compute calls, so it does not
// depend on the order in which global objects are constructed.
core::HandleTable<HCOMPUTE, Computation>& Computations()
{
    static core::HandleTable<HCOMPUTE, Computation> table;
    return table;
}

// Copies bytes into a new memory object that passes to the caller, left unlocked. Empty data still
// allocates 1 byte, so the caller gets a real handle in that case too.
CoreStatus NewMemory(const void* data, size_t length, MemHandle* handle)
{
    if (length > 0xFFFFFF)
        return CORE_ERR_TOOBIG;
    if (CoreStatus status = OSMemAlloc(0, (uint32_t)(length ? length : 1), handle))
        return status;
    if (length)
        std::memcpy(OSLockObject(*handle), data, length);
    else
        OSLockObject(*handle);
    // The lock is taken in both branches above, also when there is nothing to copy, so that this
    // unlock has its counterpart.
    OSUnlockObject(*handle);
    return 0;
}

}  // namespace

extern "C" {

// Compiles a formula text into a memory object owned by the caller. A length of 0xFFFF means the
// text ends at its terminator; any other length is an upper limit, and an earlier terminator still
// ends the text.
CoreStatus CORE_API QSFFormulaCompile(const char*, uint16_t, const char* text, uint16_t length, MemHandle* formula,
                                      uint16_t* formulaLength, uint16_t* compileError, uint16_t* errorLine,
                                      uint16_t* errorColumn, uint16_t* errorOffset, uint16_t* errorLength)
{
    uint16_t* outputs[] = {compileError, errorLine, errorColumn, errorOffset, errorLength};
    // Cleared before any check, so the caller never reads old values. Only the error code and the
    // offset are filled in later; line, column and length stay 0.
    for (uint16_t* out : outputs)
        if (out)
            *out = 0;
    if (!text || !formula)
        return CORE_ERR_BADARG;
    *formula = 0;
    size_t size = length == 0xFFFF ? std::strlen(text) : strnlen(text, length);
    std::vector<uint8_t> compiled;
    uint16_t offset = 0;
    if (CoreStatus error = core::CompileFormula(text, size, compiled, &offset)) {
        // A bad argument is returned as it is. Other compile errors are reported as the general
        // formula error, with the exact code and the position going to the optional outputs.
        if (error == CORE_ERR_BADARG)
            return error;
        if (compileError)
            *compileError = error;
        if (errorOffset)
            *errorOffset = offset;
        return CORE_ERR_FORMULA;
    }
    // The length is handed back in 16 bits, so a larger formula is refused before any memory is
    // allocated.
    if (compiled.size() > 0xFFFF)
        return CORE_ERR_TOOBIG;
    if (CoreStatus status = NewMemory(compiled.data(), compiled.size(), formula))
        return status;
    if (formulaLength)
        *formulaLength = (uint16_t)compiled.size();
    return 0;
}

// Returns the source text kept inside the compiled formula, so nothing is rebuilt from the code.
// The new memory object belongs to the caller, and its text has no terminator; the length output
// tells where it ends.
CoreStatus CORE_API QSFFormulaDecompile(const void* formula, BOOL, MemHandle* text, uint16_t* length)
{
    if (text)
        *text = 0;
    if (length)
        *length = 0;
    if (!formula || !text)
        return CORE_ERR_BADARG;
    std::string source;
    if (!core::FormulaSource(formula, core::CompiledFormulaSize(formula), source))
        return CORE_ERR_FORMULA_BAD;
    if (CoreStatus status = NewMemory(source.data(), source.size(), text))
        return status;
    if (length)
        *length = (uint16_t)source.size();
    return 0;
}

CoreStatus CORE_API QSFComputeStart(uint16_t, const void* formula, HCOMPUTE* compute)
{
    if (!compute)
        return CORE_ERR_BADARG;
    *compute = 0;
    size_t size = core::CompiledFormulaSize(formula);
    if (!size)
        return CORE_ERR_FORMULA_BAD;
    // The table keeps its own copy of the formula, so the caller may free or change the original
    // once this returns.
    return Computations().Add(Computation((const uint8_t*)formula, (const uint8_t*)formula + size), compute);
}

CoreStatus CORE_API QSFComputeStop(HCOMPUTE compute)
{
    return Computations().Remove(compute) ? 0 : CORE_ERR_BADARG;
}

// Evaluates a started formula against one note. Each output is optional, and the result is an
// encoded value, type word first, in memory the caller must free.
CoreStatus CORE_API QSFComputeEvaluate(HCOMPUTE compute, NoteHandle note, MemHandle* result, uint16_t* resultLength,
                                       BOOL* matches, BOOL* modified)
{
    if (result)
        *result = 0;
    if (resultLength)
        *resultLength = 0;
    // The formula is copied out of the table and evaluated from the copy, so stopping the handle
    // after that does not pull the code away from a running evaluation.
    std::vector<uint8_t> formula;
    if (CoreStatus status = Computations().With(compute, [&formula](Computation& c) {
            formula = c;
            return CoreStatus(0);
        }))
        return status;
    core::FormulaValue value;
    bool selected = false, changed = false;
    if (CoreStatus status = core::EvaluateFormula(formula.data(), formula.size(), note, value, &selected, &changed))
        return status;
    // Set before the result is encoded, so a result that is too big still leaves the match and the
    // modified flag with the caller.
    if (matches)
        *matches = selected;
    if (modified)
        *modified = changed;
    if (result) {
        std::vector<uint8_t> bytes = value.Encode();
        if (bytes.size() > 0xFFFF)
            return CORE_ERR_TOOBIG;
        if (CoreStatus status = NewMemory(bytes.data(), bytes.size(), result))
            return status;
        if (resultLength)
            *resultLength = (uint16_t)bytes.size();
    }
    return 0;
}

}  // extern "C"
