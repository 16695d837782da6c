/*
 * Compiles a filter text into a tree once, then tests rows against that tree. Tokenize cuts the
 * text into tokens, Parser builds the nodes by recursive descent, and Evaluate walks them for a
 * row. When field definitions are given, each comparison is bound during parsing to a column
 * position and its literal converted to that column's type. Without definitions only the grammar
 * is checked, and the resulting tree must not be evaluated, because its field positions stay at
 * -1. Errors inside travel as Syntax and leave the constructor as EDatabaseError.
 */
#include "platform/MemDatasetFilter.h"

#include <cctype>
#include <cmath>

#include "platform/DecimalText.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "platform/Iso8601.h"
#include "platform/TextCodec.h"

namespace plat {

namespace {

// Deeper nesting than any hand-written filter; keeps hostile text from
// exhausting the stack.
constexpr int kMaxDepth = 200;

enum class Op { Eq, Ne, Lt, Le, Gt, Ge };
enum class Kind { And, Or, Not, Compare };
enum class Tok { End, LParen, RParen, Op, Text, Number, Name, And, Or, Not, True, False };

// A default-made token is the End mark that Tokenize appends.
struct Token {
    Tok kind = Tok::End;
    std::string text;  // name, literal text or number text
    Op op = Op::Eq;
};

// Carries only the reason; the CompiledFilter constructor catches it and adds the filter text.
class Syntax : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::vector<Token> Tokenize(const std::string& s) {
    std::vector<Token> out;
    size_t i = 0;
    // Bytes from 0x80 up count as letters, so accented UTF-8 names need no brackets. The unsigned
    // parameter keeps such bytes from reaching std::isalpha as negative values.
    auto isNameStart = [](unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; };
    auto isNameChar = [](unsigned char c) { return std::isalnum(c) || c == '_' || c >= 0x80; };
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c <= ' ') {
            ++i;
            continue;
        }
        Token t;
        if (c == '(' || c == ')') {
            t.kind = c == '(' ? Tok::LParen : Tok::RParen;
            ++i;
        } else if (c == '=') {
            t.kind = Tok::Op, t.op = Op::Eq;
            ++i;
        } else if (c == '<' || c == '>') {
            t.kind = Tok::Op;
            // The NUL stands in at the end of the text. The two characters of an operator must
            // touch: "< =" gives two operators, which Comparison refuses.
            const char n = i + 1 < s.size() ? s[i + 1] : '\0';
            if (c == '<' && n == '>')
                t.op = Op::Ne, i += 2;
            else if (n == '=')
                t.op = c == '<' ? Op::Le : Op::Ge, i += 2;
            else
                t.op = c == '<' ? Op::Lt : Op::Gt, ++i;
        } else if (c == '\'') {
            t.kind = Tok::Text;
            ++i;
            for (;;) {
                if (i >= s.size()) throw Syntax("unterminated text");
                // A doubled quote stands for one quote inside the text: 'a''b' is read as a'b. A
                // single one ends the literal.
                if (s[i] == '\'') {
                    if (i + 1 < s.size() && s[i + 1] == '\'') {
                        t.text += '\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                t.text += s[i++];
            }
        } else if (c == '[') {
            // Brackets take everything up to the next ']' as a name, which allows spaces and
            // reserved words, such as [Order No] or [And].
            const size_t close = s.find(']', i + 1);
            if (close == std::string::npos || close == i + 1) throw Syntax("bad field name");
            t.kind = Tok::Name;
            t.text = s.substr(i + 1, close - i - 1);
            i = close + 1;
        } else if (std::isdigit(c) || c == '-' || c == '+' || c == '.') {
            t.kind = Tok::Number;
            size_t j = i;
            if (s[j] == '-' || s[j] == '+') ++j;
            const size_t digits = j;
            while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
            if (j < s.size() && s[j] == '.') {
                ++j;
                while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
            }
            // At least one digit is needed: ".5" and "5." pass, while "-", "." and "+." are
            // refused.
            if (j == digits || (j == digits + 1 && s[digits] == '.')) throw Syntax("bad number");
            // A number running into a name is refused rather than split, so "10abc" and the
            // exponent form "1e5" are both errors.
            if (j < s.size() && isNameChar(static_cast<unsigned char>(s[j]))) throw Syntax("bad number");
            t.text = s.substr(i, j - i);
            i = j;
        } else if (isNameStart(c)) {
            size_t j = i;
            while (j < s.size() && isNameChar(static_cast<unsigned char>(s[j]))) ++j;
            t.text = s.substr(i, j - i);
            // Reserved words are recognised in any letter case; the token keeps the text as
            // written, for use as a field name.
            const std::string u = UpperCase(t.text);
            t.kind = u == "AND"     ? Tok::And
                     : u == "OR"    ? Tok::Or
                     : u == "NOT"   ? Tok::Not
                     : u == "TRUE"  ? Tok::True
                     : u == "FALSE" ? Tok::False
                                    : Tok::Name;
            i = j;
        } else {
            throw Syntax(std::string("unexpected character '") + static_cast<char>(c) + "'");
        }
        out.push_back(std::move(t));
    }
    // The closing End token lets the parser look at the current token without a bounds check.
    out.push_back(Token{});
    return out;
}

bool IsLiteral(Tok k) { return k == Tok::Text || k == Tok::Number || k == Tok::True || k == Tok::False; }

// Used when the literal stands on the left: 5 < Qty becomes Qty > 5. Equality and inequality read
// the same both ways.
Op Mirror(Op op) {
    switch (op) {
        case Op::Lt:
            return Op::Gt;
        case Op::Le:
            return Op::Ge;
        case Op::Gt:
            return Op::Lt;
        case Op::Ge:
            return Op::Le;
        default:
            return op;
    }
}

// The literal as it stands in the text, before it meets a field.
FieldValue RawLiteral(const Token& t) {
    switch (t.kind) {
        case Tok::True:
            return true;
        case Tok::False:
            return false;
        case Tok::Number: {
            // The order keeps precision: exact decimal text first, then a 64-bit integer, which a
            // double could not always hold exactly, and a double last. The '.' is passed
            // explicitly so that a filter reads the same whatever the process decimal separator
            // is.
            if (auto exact = ExactDecimalText(t.text, '.')) return *exact;
            int64_t n = 0;
            if (t.text.find('.') == std::string::npos && TryStrToInt64(t.text, n)) return n;
            return StrToFloat(t.text, '.');
        }
        default:
            return t.text;
    }
}

}  // namespace

// Compare nodes are the leaves and use the members from field down; the other kinds use only the
// child pointers.
struct CompiledFilter::Node {
    Kind kind = Kind::Compare;
    std::unique_ptr<Node> left, right;  // And, Or; Not uses left
    int field = -1;
    Op op = Op::Eq;
    FieldValue literal;
    bool fixedChar = false;
    // A number field may hold a value as its decimal text (DecimalText.h).
    bool number = false;
};

namespace {

using Node = CompiledFilter::Node;

// Each precedence level has its own method: Or calls And, And calls Unary. So A = 1 OR B = 2 AND C
// = 3 groups the last two, and NOT A = 1 AND B = 2 negates only the first comparison.
class Parser {
public:
    // The definitions are kept by pointer and must outlive the parse; null means grammar only.
    Parser(std::vector<Token> tokens, const std::vector<FieldDef>* defs) : t_(std::move(tokens)), defs_(defs) {}

    std::unique_ptr<Node> Parse() {
        auto n = Or(0);
        // Or stops at the first token it cannot use, so without this check "A = 1 B = 2" would be
        // accepted as just its first half.
        if (t_[pos_].kind != Tok::End) throw Syntax("unexpected text after the expression");
        return n;
    }

private:
    const Token& Peek() const { return t_[pos_]; }
    // Stays on the End token instead of stepping past it, so Comparison can take three tokens even
    // from a text that breaks off after the field name.
    const Token& Take() { return t_[pos_ < t_.size() - 1 ? pos_++ : pos_]; }

    // A pair of parentheses costs three levels (Or, And, Unary) and a NOT costs one. With the
    // limit of 200, 66 nested pairs are accepted and the 67th is refused.
    static void Deeper(int depth) {
        if (depth > kMaxDepth) throw Syntax("nested too deeply");
    }

    std::unique_ptr<Node> Or(int depth) {
        Deeper(depth);
        auto n = And(depth + 1);
        while (Peek().kind == Tok::Or) {
            Take();
            auto p = std::make_unique<Node>();
            p->kind = Kind::Or;
            // The tree so far becomes the left child, so A OR B OR C groups as (A OR B) OR C.
            p->left = std::move(n);
            p->right = And(depth + 1);
            n = std::move(p);
        }
        return n;
    }

    std::unique_ptr<Node> And(int depth) {
        Deeper(depth);
        auto n = Unary(depth + 1);
        while (Peek().kind == Tok::And) {
            Take();
            auto p = std::make_unique<Node>();
            p->kind = Kind::And;
            p->left = std::move(n);
            p->right = Unary(depth + 1);
            n = std::move(p);
        }
        return n;
    }

    std::unique_ptr<Node> Unary(int depth) {
        Deeper(depth);
        if (Peek().kind == Tok::Not) {
            Take();
            auto p = std::make_unique<Node>();
            p->kind = Kind::Not;
            p->left = Unary(depth + 1);
            return p;
        }
        if (Peek().kind == Tok::LParen) {
            Take();
            auto n = Or(depth + 1);
            if (Take().kind != Tok::RParen) throw Syntax("missing ')'");
            return n;
        }
        return Comparison();
    }

    std::unique_ptr<Node> Comparison() {
        const Token a = Take();
        const Token o = Take();
        const Token b = Take();
        if (o.kind != Tok::Op) throw Syntax("a comparison operator was expected");
        const Token* name = nullptr;
        const Token* lit = nullptr;
        Op op = o.op;
        // Exactly one side must be a field; two fields or two literals are refused.
        if (a.kind == Tok::Name && IsLiteral(b.kind)) {
            name = &a, lit = &b;
        } else if (IsLiteral(a.kind) && b.kind == Tok::Name) {
            name = &b, lit = &a, op = Mirror(op);
        } else {
            throw Syntax("a comparison takes a field and a literal");
        }
        auto n = std::make_unique<Node>();
        n->kind = Kind::Compare;
        n->op = op;
        n->literal = RawLiteral(*lit);
        if (defs_) Bind(*n, name->text, *lit);
        return n;
    }

    // Ties a comparison to the first definition with that name, letter case ignored, and converts
    // its literal so that Evaluate need not parse anything per row.
    void Bind(Node& n, const std::string& name, const Token& lit) const {
        const std::string wanted = LowerCase(name);
        for (size_t i = 0; i < defs_->size(); ++i) {
            const FieldDef& d = (*defs_)[i];
            if (LowerCase(d.Name) != wanted) continue;
            n.field = static_cast<int>(i);
            n.fixedChar = d.DataType == FieldType::ftFixedChar;
            n.number = IsFloatFieldType(d.DataType);
            // A literal held as a double with a fraction, such as 2.5, is refused for an integer
            // field; 2.0 goes on to the conversion.
            if (auto* x = std::get_if<double>(&n.literal); x && IsIntegerFieldType(d.DataType) && *x != std::trunc(*x))
                throw Syntax("field '" + d.Name + "' holds whole numbers");
            try {
                TDateTime iso = 0;
                // A text with a '-' is tried as an ISO 8601 date first; if that fails, or there is
                // no '-', the field's own text conversion decides.
                if (IsDateTimeFieldType(d.DataType) && lit.kind == Tok::Text &&
                    lit.text.find('-') != std::string::npos && TryISO8601ToDate(lit.text, iso))
                    n.literal = ConvertFieldValue(d.Name, d.DataType, iso);
                else
                    n.literal = ConvertFieldValue(d.Name, d.DataType, n.literal);
            } catch (const EConvertError& e) {
                throw Syntax(e.what());
            }
            // Evaluate counts on a literal that has a value, so one that converts to null is
            // refused here.
            if (std::holds_alternative<std::monostate>(n.literal))
                throw Syntax("an empty literal for field '" + d.Name + "'");
            // The literal is trimmed once here and the cells in Evaluate, so padding does not
            // affect the comparison.
            if (n.fixedChar) n.literal = RightTrimSpaces(std::get<std::string>(n.literal));
            return;
        }
        throw Syntax("field '" + name + "' not found");
    }

    std::vector<Token> t_;
    const std::vector<FieldDef>* defs_;
    size_t pos_ = 0;
};

// <0, 0, >0 of two values of a number field, doubles or decimal texts.
int CompareNumbers(const FieldValue& a, const FieldValue& b) {
    const auto* ta = std::get_if<std::string>(&a);
    const auto* tb = std::get_if<std::string>(&b);
    // Two decimal texts are compared as texts of digits, without going through double; a mixed
    // pair is compared as doubles.
    if (ta && tb) return CompareDecimalText(*ta, *tb);
    const double x = ta ? DecimalTextToDouble(*ta) : std::get<double>(a);
    const double y = tb ? DecimalTextToDouble(*tb) : std::get<double>(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

// <0, 0, >0 of two values of one kind.
int Compare(const FieldValue& a, const FieldValue& b) {
    // Both values must hold the same alternative, otherwise std::get throws; Evaluate checks this
    // before calling.
    if (auto* x = std::get_if<int64_t>(&a)) {
        const int64_t y = std::get<int64_t>(b);
        return *x < y ? -1 : *x > y ? 1 : 0;
    }
    if (auto* x = std::get_if<double>(&a)) {
        const double y = std::get<double>(b);
        return *x < y ? -1 : *x > y ? 1 : 0;
    }
    if (auto* x = std::get_if<bool>(&a)) return static_cast<int>(*x) - static_cast<int>(std::get<bool>(b));
    // Text is ordered by its bytes and letter case counts, so "Z" comes before "a".
    return std::get<std::string>(a).compare(std::get<std::string>(b));
}

bool Evaluate(const Node& n, const std::vector<FieldValue>& row) {
    switch (n.kind) {
        case Kind::And:
            return Evaluate(*n.left, row) && Evaluate(*n.right, row);
        case Kind::Or:
            return Evaluate(*n.left, row) || Evaluate(*n.right, row);
        case Kind::Not:
            return !Evaluate(*n.left, row);
        case Kind::Compare:
            break;
    }
    const FieldValue& cell = row[static_cast<size_t>(n.field)];
    // A null cell fails every comparison, <> included. NOT turns that round: with A null, A <> 1
    // rejects the row but NOT A = 1 lets it pass.
    if (std::holds_alternative<std::monostate>(cell)) return false;
    // Number fields are exempt because a cell and a literal may differ in form, one a double and
    // the other decimal text.
    if (!n.number && cell.index() != n.literal.index()) return false;
    const int c = n.number      ? CompareNumbers(cell, n.literal)
                  : n.fixedChar ? Compare(FieldValue(RightTrimSpaces(std::get<std::string>(cell))), n.literal)
                                : Compare(cell, n.literal);
    switch (n.op) {
        case Op::Eq:
            return c == 0;
        case Op::Ne:
            return c != 0;
        case Op::Lt:
            return c < 0;
        case Op::Le:
            return c <= 0;
        case Op::Gt:
            return c > 0;
        case Op::Ge:
            return c >= 0;
    }
    return false;
}

}  // namespace

CompiledFilter::CompiledFilter(const std::string& text, const std::vector<FieldDef>* defs) {
    try {
        root_ = Parser(Tokenize(text), defs).Parse();
    } catch (const Syntax& e) {
        throw EDatabaseError("Filter expression '" + text + "' is not valid: " + e.what());
    }
}

// Defined here, where Node is a complete type, as destroying the tree requires.
CompiledFilter::~CompiledFilter() = default;

// The row must have its values in the order of the definitions the filter was compiled with, since
// nodes refer to columns by position.
bool CompiledFilter::Passes(const std::vector<FieldValue>& row) const { return Evaluate(*root_, row); }

}  // namespace plat
