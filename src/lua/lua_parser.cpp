/*
 * Turns script text into a syntax tree: a PEGTL grammar reads the UTF-8 bytes, and the actions
 * attached to its rules build nodes on the item stack held in State, with marks recording where
 * the pieces of a compound construct begin. The control class wraps every rule so that a failing
 * alternative leaves the stack as it found it, nesting of blocks and expressions is bounded, and
 * statements, expressions and anonymous functions already read at a byte offset are replayed from
 * a table instead of read again. parse drives the grammar from the top-level block on the script
 * thread, maps any failure to a line and column, and hands the single remaining Block to
 * resolveSlots.
 */
#include "lua/lua_parser.h"
#include "lua/lua_slots.h"

#include "lua/lua_errors.h"
#include "lua/lua_thread.h"

#include <tao/pegtl.hpp>

#include <charconv>
#include <cstring>

namespace vyn::lua {

namespace {

namespace pg = tao::pegtl;

// ---- Builder state: a stack of finished pieces; whatever a failing rule pushed is dropped again.

struct Item {
    // Tells which fields carry the payload: node for Node and Else, text for Name and Text, flag
    // for Flag, names plus flag for Params, elseIf for ElseIf, field for Field and op for Op.
    enum class Kind : std::uint8_t { Node, Name, Text, Flag, Params, ElseIf, Else, Field, Op };
    Kind kind = Kind::Node;
    std::shared_ptr<const Ast> node;
    QString text;
    bool flag = false;
    // Unary operator code pushed by push_op and read by the unary action: 1 not, 2 negation, 3
    // length.
    int op = 0;
    QStringList names;
    std::shared_ptr<ElseIf> elseIf;
    std::shared_ptr<Field> field;
};

// What a remembered rule did at one place: failed, or matched up to end and yielded item.
struct Outcome {
    bool ok = false;
    // Absolute byte offset from State::base just past the match, not a length.
    std::size_t end = 0;
    Item item;
};

// Parse state passed to every rule: actions push finished pieces onto items, and compound rules
// collect them back down to the mark they pushed at their start. A mark is the item count taken
// when the mark rule matched, and popToMark consumes the innermost one.
struct State {
    std::vector<Item> items;
    std::vector<std::size_t> marks;
    // Current nesting of block and expression rules, raised and lowered by control; reaching
    // kMaxSyntaxDepth aborts the whole parse.
    int depth = 0;
    // Start of the parsed bytes; memo offsets are measured from here.
    const char *base = nullptr;

    // Remembered outcomes: for each remembered rule and byte offset, an index into outcomes or -1.
    static constexpr int kRemembered = 3;
    // One table per remembered rule, indexed by byte offset; -1 means the rule was not tried there
    // yet.
    std::vector<std::int32_t> at[kRemembered];
    std::vector<Outcome> outcomes;

    // Each table has size + 1 entries because a rule can be tried at the very end of the input, at
    // offset size; a 10-byte script gets three tables of 11 entries.
    explicit State(const char *text, std::size_t size)
        : base(text) {
        for (auto &v : at) {
            v.assign(size + 1, -1);
        }
    }
    // Returns null when nothing is recorded; the pointer stays valid only until the next remember,
    // which may reallocate outcomes.
    const Outcome *known(int rule, std::size_t offset) const {
        const std::int32_t i = at[rule][offset];
        return i < 0 ? nullptr : &outcomes[static_cast<std::size_t>(i)];
    }
    // The new outcome's index is the current length of outcomes, so indexes never move once
    // stored.
    void remember(int rule, std::size_t offset, Outcome outcome) {
        at[rule][offset] = static_cast<std::int32_t>(outcomes.size());
        outcomes.push_back(std::move(outcome));
    }

    // Refuses a node taller than kMaxTreeHeight and returns false, which an action hands back to
    // PEGTL as a failed match of its rule; the stack is then unchanged.
    bool pushNode(std::shared_ptr<const Ast> node) {
        if (node->height() > kMaxTreeHeight) {
            return false;
        }
        Item item;
        item.node = std::move(node);
        items.push_back(std::move(item));
        return true;
    }
    void pushName(QString name) {
        Item item;
        item.kind = Item::Kind::Name;
        item.text = std::move(name);
        items.push_back(std::move(item));
    }
    void pushText(QString text) {
        Item item;
        item.kind = Item::Kind::Text;
        item.text = std::move(text);
        items.push_back(std::move(item));
    }
    void pushFlag(bool flag) {
        Item item;
        item.kind = Item::Kind::Flag;
        item.flag = flag;
        items.push_back(std::move(item));
    }
    // The expression n places from the top (1 is the top).
    ExpressionPtr peekExpression(std::size_t n) const {
        // Unchecked downcast: the grammar guarantees that item is a Node item holding an
        // expression.
        return std::static_pointer_cast<const Expression>(items[items.size() - n].node);
    }
    // Replaces the top n items by the node, unless the node is too high (then nothing changes).
    bool replaceTop(std::size_t n, std::shared_ptr<const Ast> node) {
        if (node->height() > kMaxTreeHeight) {
            return false;
        }
        // The height check runs first, so a refused node leaves all n items in place for the
        // rollback in control.
        items.resize(items.size() - n);
        return pushNode(std::move(node));
    }
    Item pop() {
        Item item = std::move(items.back());
        items.pop_back();
        return item;
    }
    template <class T = Ast> std::shared_ptr<const T> popNode() {
        return std::static_pointer_cast<const T>(pop().node);
    }
    ExpressionPtr popExpression() { return std::static_pointer_cast<const Expression>(pop().node); }
    BlockPtr popBlock() { return std::static_pointer_cast<const Block>(pop().node); }
    // The items pushed since the innermost mark, which is consumed.
    std::vector<Item> popToMark() {
        const std::size_t from = marks.back();
        marks.pop_back();
        std::vector<Item> out(std::make_move_iterator(items.begin() + static_cast<std::ptrdiff_t>(from)),
                              std::make_move_iterator(items.end()));
        items.resize(from);
        return out;
    }
};

// Length in bytes of the whitespace character at p (UTF-8), or 0.
std::size_t whitespaceLength(const char *p, const char *end) {
    // Callers guarantee p < end. ASCII space and bytes 9 to 13 count as one byte and every other
    // ASCII byte as none; longer results come from a fixed list of two- and three-byte UTF-8
    // sequences.
    const auto c = static_cast<unsigned char>(*p);
    if (c == 32 || (c >= 9 && c <= 13)) {
        return 1;
    }
    if (c < 0x80) {
        return 0;
    }
    // Bytes left, checked before any continuation byte is read, so a sequence cut off by the end
    // of input yields 0.
    const std::size_t left = static_cast<std::size_t>(end - p);
    auto at = [p](int i) {
        return static_cast<unsigned char>(p[i]);
    };
    if (c == 0xC2 && left >= 2 && (at(1) == 0x85 || at(1) == 0xA0)) {
        return 2;
    }
    if (left < 3) {
        return 0;
    }
    if (c == 0xE1 && at(1) == 0x9A && at(2) == 0x80) {
        return 3;
    }
    if (c == 0xE2 && at(1) == 0x80 &&
        ((at(2) >= 0x80 && at(2) <= 0x8A) || at(2) == 0xA8 || at(2) == 0xA9 || at(2) == 0xAF)) {
        return 3;
    }
    if (c == 0xE2 && at(1) == 0x81 && at(2) == 0x9F) {
        return 3;
    }
    if (c == 0xE3 && at(1) == 0x80 && at(2) == 0x80) {
        return 3;
    }
    if (c == 0xEF && at(1) == 0xBB && at(2) == 0xBF) {
        return 3;
    }
    return 0;
}

// A name is a run of bytes not listed here; every other byte, including digits and non-ASCII
// bytes, continues it, so keyword text also matches as a name.
bool isNameByte(char ch) {
    switch (ch) {
    case ' ':
    case '\t':
    case '\n':
    case '\r':
    case '[':
    case ']':
    case '(':
    case ')':
    case '{':
    case '}':
    case ':':
    case '<':
    case '!':
    case '=':
    case '>':
    case '"':
    case '.':
    case '\'':
    case '+':
    case '-':
    case '*':
    case '/':
    case '%':
    case ',':
        return false;
    default:
        return true;
    }
}

QString utf8(const char *b, const char *e) {
    return QString::fromUtf8(b, static_cast<qsizetype>(e - b));
}

// Decodes the items of a quoted literal (between its quotes).
QString decodeQuoted(const char *p, const char *end) {
    QString out;
    // Start of the current run of bytes copied unchanged; each escape flushes the run before it
    // and restarts it after the escape.
    const char *plain = p;
    auto flush = [&](const char *upto) {
        if (upto > plain) {
            out += utf8(plain, upto);
        }
    };
    auto isDigit = [](char c) {
        return c >= '0' && c <= '9';
    };
    auto hexValue = [](char c) {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        return -1;
    };
    while (p < end) {
        // A backslash as the very last byte has nothing to escape and stays in the plain run.
        if (*p != '\\' || p + 1 >= end) {
            ++p;
            continue;
        }
        flush(p);
        const char *q = p + 1;
        // Three decimal digits make one character code: backslash 065 gives 0*100 + 6*10 + 5 = 65.
        // The q + 2 < end test keeps all three digits inside the literal; a value such as 300
        // throws.
        if (q + 2 < end + 0 && isDigit(q[0]) && isDigit(q[1]) && isDigit(q[2])) {
            const int v = (q[0] - '0') * 100 + (q[1] - '0') * 10 + (q[2] - '0');
            if (v > 255) {
                throw FormatException(QStringLiteral("Decimal escape sequence out of range: ") +
                                      QString::number(v));
            }
            // The value becomes one UTF-16 unit directly, not a raw byte decoded as UTF-8 together
            // with its neighbours.
            out += QChar(static_cast<char16_t>(v));
            p = q + 3;
        } else if (q[0] == 'x' && q + 2 < end && hexValue(q[1]) >= 0 && hexValue(q[2]) >= 0) {
            out += QChar(static_cast<char16_t>(hexValue(q[1]) * 16 + hexValue(q[2])));
            p = q + 3;
        } else {
            // Named escapes, reached only when the three-digit form did not match, so a backslash
            // and 0 followed by fewer than two digits gives code 0.
            char16_t mapped = 0;
            bool simple = true;
            switch (q[0]) {
            case 'n':
                mapped = u'\n';
                break;
            case 't':
                mapped = u'\t';
                break;
            case 'r':
                mapped = u'\r';
                break;
            case 'b':
                mapped = 8;
                break;
            case 'f':
                mapped = 12;
                break;
            case 'a':
                mapped = 7;
                break;
            case 'v':
                mapped = 11;
                break;
            case '\\':
                mapped = u'\\';
                break;
            case '"':
                mapped = u'"';
                break;
            case '\'':
                mapped = u'\'';
                break;
            case '0':
                mapped = 0;
                break;
            default:
                simple = false;
            }
            if (simple) {
                out += QChar(mapped);
                p = q + 1;
            } else {
                // Any other character stands for itself (a whole UTF-8 sequence).
                const char *r = q + 1;
                // Skips UTF-8 continuation bytes (10xxxxxx) so a multibyte character after the
                // backslash is copied whole; a backslash followed by q yields q.
                while (r < end && (static_cast<unsigned char>(*r) & 0xC0) == 0x80) {
                    ++r;
                }
                out += utf8(q, r);
                p = r;
            }
        }
        plain = p;
    }
    // Copies the plain run left after the last escape, or the whole literal when it has none.
    flush(end);
    return out;
}

// ---- The grammar

namespace grammar {

using namespace tao::pegtl;

// Any run of whitespace (possibly empty).
struct ws {
    // Consumes whole whitespace characters as whitespaceLength measures them and always succeeds,
    // so spacing never makes T fail.
    template <typename ParseInput> static bool match(ParseInput &in) {
        while (!in.empty()) {
            const std::size_t n = whitespaceLength(in.current(), in.end());
            if (n == 0) {
                break;
            }
            in.bump(n);
        }
        return true;
    }
};

// One or more name characters.
struct name_chars {
    template <typename ParseInput> static bool match(ParseInput &in) {
        std::size_t n = 0;
        const char *p = in.current();
        // The count of bytes left in the input, so the loop reads bytes directly and bumps once at
        // the end.
        const std::size_t size = in.size(std::size_t(-1));
        while (n < size && isNameByte(p[n])) {
            ++n;
        }
        if (n == 0) {
            return false;
        }
        in.bump(n);
        return true;
    }
};

// A trimmed piece.
template <typename R> struct T : seq<ws, R, ws> {};

// Each keyword swallows the whitespace around it, so rules built from them need no separate
// spacing.
struct kw_and : T<TAO_PEGTL_STRING("and")> {};
struct kw_do : T<TAO_PEGTL_STRING("do")> {};
struct kw_else : T<TAO_PEGTL_STRING("else")> {};
struct kw_elseif : T<TAO_PEGTL_STRING("elseif")> {};
struct kw_end : T<TAO_PEGTL_STRING("end")> {};
struct kw_for : T<TAO_PEGTL_STRING("for")> {};
struct kw_function : T<TAO_PEGTL_STRING("function")> {};
struct kw_if : T<TAO_PEGTL_STRING("if")> {};
struct kw_in : T<TAO_PEGTL_STRING("in")> {};
struct kw_local : T<TAO_PEGTL_STRING("local")> {};
struct kw_or : T<TAO_PEGTL_STRING("or")> {};
struct kw_repeat : T<TAO_PEGTL_STRING("repeat")> {};
struct kw_return : T<TAO_PEGTL_STRING("return")> {};
struct kw_then : T<TAO_PEGTL_STRING("then")> {};
struct kw_until : T<TAO_PEGTL_STRING("until")> {};
struct kw_while : T<TAO_PEGTL_STRING("while")> {};

struct comma : T<one<','>> {};
// Untrimmed; its uses wrap it in T.
struct dots3 : TAO_PEGTL_STRING("...") {};

// Name pieces, each pushing the name it matched.
struct fn_name : name_chars {};
// Each is its own rule type only so that action can tell the kinds apart; all push a Name item
// except var_name, which builds a VarRef node.
struct param_name : name_chars {};
struct for_var : name_chars {};
struct target_name : name_chars {};
struct field_name : name_chars {};
struct key_name : name_chars {};
struct var_name : name_chars {};

// Matches nothing and always succeeds; its action records the stack height at which a compound
// construct begins.
struct mark : success {};
struct expression;
struct block;

// Literals
struct number_raw : seq<plus<digit>, opt<one<'.'>, plus<digit>>> {};
// Recognises the same escape forms decodeQuoted decodes: three digits, x with two hex digits, or
// any one UTF-8 character.
struct escape : seq<one<'\\'>, sor<rep<3, digit>, seq<one<'x'>, xdigit, xdigit>, utf8::any>> {};
struct dq_string : seq<one<'"'>, star<sor<escape, not_one<'"'>>>, one<'"'>> {};
struct sq_string : seq<one<'\''>, star<sor<escape, not_one<'\''>>>, one<'\''>> {};
// Runs from [[ to the first ]] with no escapes; the action strips the two brackets on each side.
struct long_string : seq<two<'['>, star<not_at<two<']'>>, any>, two<']'>> {};
struct string_lit : sor<dq_string, sq_string, long_string> {};
struct nil_lit : T<TAO_PEGTL_STRING("nil")> {};
struct true_lit : T<TAO_PEGTL_STRING("true")> {};
struct false_lit : T<TAO_PEGTL_STRING("false")> {};
struct variadic_lit : T<dots3> {};

// Function parameters: "..." alone, names optionally ending with "...", or nothing.
struct param_dots : T<dots3> {};
// Pushes a mark, then Name items and an optional Flag from param_dots; the final success lets an
// empty list match, so f() gives Params with no names.
struct param_list
    : seq<mark, sor<param_dots, seq<param_name, star<comma, param_name>, opt<comma, param_dots>>, success>> {
};

// Table constructors
struct tlc_text : star<not_one<'[', '\n'>> {};
// Whole-line comments before a field; the text stops at a newline or '['.
struct table_line_comment : T<seq<two<'-'>, ws, tlc_text>> {};
// Comment text after a field stops at '[', '}', a newline or ',' so it cannot swallow the next
// field or the closing brace.
struct ic_text : plus<not_one<'[', '}', '\n', ','>> {};
struct inline_comment : seq<two<'-'>, ws, ic_text> {};
// index_field alone starts with '['; named_field precedes positional_field so that key = value is
// not read as a positional variable followed by '='.
struct index_field
    : seq<T<one<'['>>, expression, T<one<']'>>, T<one<'='>>, T<expression>, opt<inline_comment>> {};
struct named_field : seq<T<key_name>, T<one<'='>>, T<expression>, opt<inline_comment>> {};
struct positional_field : seq<T<expression>, opt<inline_comment>> {};
struct field : sor<index_field, named_field, positional_field> {};
// Each entry has its own mark, so the field_entry action can merge the leading line comments, the
// field and a comment after the comma into one Field.
struct field_entry : seq<mark, star<table_line_comment>, field, opt<comma, opt<inline_comment>>> {};
// The table's mark comes after the opening brace, so only Field items from the entries lie above
// it.
struct table : seq<T<one<'{'>>, mark, opt<plus<field_entry>>, one<'}'>> {};

// Pushes a Params item and then the body Block, which its action pops in reverse.
struct inline_function : seq<kw_function, one<'('>, param_list, one<')'>, block, kw_end> {};
struct paren_expr : seq<T<one<'('>>, expression, T<one<')'>>> {};
struct number : T<number_raw> {};
struct var_ref : T<var_name> {};
// nil, true and false are tried before var_ref, which would also accept those words as names;
// var_ref never matches "..." because '.' is not a name byte.
struct atomic : sor<nil_lit, true_lit, false_lit, number, string_lit, table, inline_function, var_ref,
                    variadic_lit, paren_expr> {};

// Postfix suffixes
struct call_suffix : seq<T<one<'('>>, mark, opt<list<expression, comma>>, T<one<')'>>> {};
struct index_suffix : seq<T<one<'['>>, expression, T<one<']'>>> {};
struct field_suffix : seq<T<one<'.'>>, field_name> {};
// Suffixes apply left to right, each replacing the expression on top: a.b[c](d) becomes a
// CallExpression on Index(FieldAccess(a, b), c).
struct postfix : seq<atomic, star<sor<call_suffix, index_suffix, field_suffix>>> {};

// A single '-' only; two dashes are left for the comment rules.
struct minus : seq<one<'-'>, not_at<one<'-'>>> {};
// Folded by fold_right, so 2^3^2 is read as 2^(3^2).
struct exponentiation : seq<mark, list<postfix, T<one<'^'>>>> {};
struct op_not : TAO_PEGTL_STRING("not") {};
struct op_neg : minus {};
struct op_len : one<'#'> {};
// At most one prefix operator, applied to a whole exponentiation, so -x^2 gives
// Negative(Exponent(x, 2)).
struct unary : seq<mark, opt<T<sor<op_not, op_neg, op_len>>>, exponentiation> {};
struct mul_tail : seq<T<one<'*'>>, unary> {};
struct div_tail : seq<T<one<'/'>>, unary> {};
struct mod_tail : seq<T<one<'%'>>, unary> {};
// Each tail replaces the two top expressions, so a/b/c is Divide(Divide(a, b), c).
struct multiplicative : seq<unary, star<sor<mul_tail, div_tail, mod_tail>>> {};
struct add_tail : seq<T<one<'+'>>, multiplicative> {};
// Because minus refuses a second dash, a trailing -- comment after an operand ends the expression
// instead of starting a subtraction.
struct sub_tail : seq<T<minus>, multiplicative> {};
struct additive : seq<multiplicative, star<sor<add_tail, sub_tail>>> {};
// '..' chains fold to the right like exponentiation.
struct concatenation : seq<mark, list<additive, T<two<'.'>>>> {};
struct eq_tail : seq<T<TAO_PEGTL_STRING("==")>, concatenation> {};
struct ne_tail : seq<T<TAO_PEGTL_STRING("~=")>, concatenation> {};
struct le_tail : seq<T<TAO_PEGTL_STRING("<=")>, concatenation> {};
struct ge_tail : seq<T<TAO_PEGTL_STRING(">=")>, concatenation> {};
struct lt_tail : seq<T<one<'<'>>, concatenation> {};
struct gt_tail : seq<T<one<'>'>>, concatenation> {};
// At most one comparison per level; the two-character operators are tried before '<' and '>' so
// '<=' is not read as '<' followed by '='.
struct comparison : seq<concatenation, opt<sor<eq_tail, ne_tail, le_tail, ge_tail, lt_tail, gt_tail>>> {};
// Flat chains: a and b and c becomes one And over three operands; a single operand passes through
// unchanged.
struct and_expr : seq<mark, list<comparison, kw_and>> {};
struct or_expr : seq<mark, list<and_expr, kw_or>> {};
struct expression : seq<or_expr> {};

// Comments
struct ml_comment : seq<TAO_PEGTL_STRING("--[["), star<not_at<two<']'>>, any>, two<']'>> {};
struct sl_comment : seq<two<'-'>, star<not_one<'[', '\n'>>> {};
// Same text as sl_comment, but a separate rule so its action yields a trimmed Text item for
// inline_tail instead of a comment node.
struct tail_comment : seq<two<'-'>, star<not_one<'[', '\n'>>> {};

// Statements
struct local_flag : opt<kw_local> {};
// Stack on success, bottom to top: local Flag, name, Params, body Block.
struct function_def
    : seq<local_flag, kw_function, T<fn_name>, one<'('>, param_list, one<')'>, block, kw_end> {};
struct elseif_part : seq<kw_elseif, expression, kw_then, block> {};
struct else_part : seq<kw_else, block> {};
// The mark after 'if' spans the condition, the then block, any ElseIf items and an optional else
// block.
struct if_stmt
    : seq<kw_if, mark, expression, kw_then, block, opt<plus<elseif_part>>, opt<else_part>, kw_end> {};
struct while_stmt : seq<kw_while, expression, kw_do, block, kw_end> {};
struct repeat_stmt : seq<kw_repeat, block, kw_until, expression> {};
// Tried before for_in; the mark lets the action count its items, where five means a step
// expression is present.
struct for_numeric : seq<kw_for, mark, for_var, T<one<'='>>, expression, comma, expression,
                         opt<comma, expression>, kw_do, block, kw_end> {};
struct for_in
    : seq<kw_for, mark, list<for_var, comma>, kw_in, list<expression, comma>, kw_do, block, kw_end> {};
struct for_stmt : sor<for_numeric, for_in> {};
// The mark lets the action tell a bare return from one with values.
struct return_stmt : seq<kw_return, mark, opt<list<expression, comma>>> {};
struct break_stmt : T<TAO_PEGTL_STRING("break")> {};
// local_flag comes before the mark, so its Flag lies under the items the action collects; targets
// are bare names only.
struct assignment : seq<local_flag, mark, list<T<target_name>, comma>, T<one<'='>>, list<expression, comma>> {
};
// Any postfix expression is read, and the action keeps it only when it ends in a call.
struct call_stmt : seq<postfix> {};
// call_stmt is last, so a line starting with a name is tried as an assignment before it is tried
// as a call.
struct basic_statement : sor<function_def, if_stmt, while_stmt, repeat_stmt, for_stmt, return_stmt,
                             break_stmt, assignment, call_stmt> {};
// The inline comment is an optional tail, so a statement is read once.
struct inline_tail : seq<T<one<';'>>, tail_comment> {};
// ml_comment is tried before sl_comment, which would also match the leading dashes of --[[ and
// stop at the bracket.
struct statement : sor<ml_comment, sl_comment, seq<basic_statement, opt<inline_tail>>> {};
// Lookahead only: the block stops before these words so the enclosing rule can read them; not_at
// runs it without actions.
struct block_end_ahead
    : seq<ws, sor<TAO_PEGTL_STRING("end"), TAO_PEGTL_STRING("else"), TAO_PEGTL_STRING("until")>> {};
// Newlines and semicolons between statements yield no items.
struct separator : one<';', '\n'> {};
// Matches even when no statement follows, so text it cannot read shows up as input left over.
struct block : seq<mark, star<sor<separator, seq<not_at<block_end_ahead>, statement>>>> {};

} // namespace grammar

// ---- Control: rolls the builder back when a rule fails, bounds the nesting, and remembers the outcome of
// the rules that ordered choice may try again at the same place.

// A statement, an expression or an anonymous function read once at a place is never read there again:
// an alternative that fails after reading one (an anonymous function tried before the name "function",
// a statement tried before a call) would otherwise read it anew, and nested texts of that kind took time
// exponential in their depth. What a rule yields at a place depends on the text alone (the nesting bound
// ends the whole parse instead of failing one rule), so a remembered outcome is the outcome.
template <typename Rule> constexpr int memoSlot() {
    if constexpr (std::is_same_v<Rule, grammar::statement>) {
        return 0;
    } else if constexpr (std::is_same_v<Rule, grammar::expression>) {
        return 1;
    } else if constexpr (std::is_same_v<Rule, grammar::inline_function>) {
        return 2;
    } else {
        return -1;
    }
}

// Thrown when the text nests deeper than kMaxSyntaxDepth; parse turns it into the syntax error.
struct TooDeep {
    // Position where the bound was exceeded, reported as the error location.
    const char *at;
};

// Wraps PEGTL's normal control for every rule: it replays a remembered outcome, bounds nesting,
// runs the rule, rolls back items and marks on failure and records new outcomes.
template <typename Rule> struct control : pg::normal<Rule> {
    template <pg::apply_mode A, pg::rewind_mode M, template <typename...> class Action,
              template <typename...> class Control, typename ParseInput>
    static bool match(ParseInput &in, State &st) {
        // Remembers only in action mode: in lookahead such as not_at no actions run, so there is
        // no item to replay.
        constexpr int memo = A == pg::apply_mode::action ? memoSlot<Rule>() : -1;
        std::size_t offset = 0;
        if constexpr (memo >= 0) {
            offset = static_cast<std::size_t>(in.current() - st.base);
            if (const Outcome *known = st.known(memo, offset)) {
                if (!known->ok) {
                    return false;
                }
                // Replays the match: advances by the remembered length and pushes a copy of the
                // item, whose nodes are shared with the first reading.
                in.bump(known->end - offset);
                st.items.push_back(known->item);
                return true;
            }
        }
        constexpr bool nests =
            std::is_same_v<Rule, grammar::block> || std::is_same_v<Rule, grammar::expression>;
        if constexpr (nests) {
            if (st.depth >= kMaxSyntaxDepth) {
                // Thrown rather than returned as failure; parse catches it and reports this
                // position.
                throw TooDeep{in.current()};
            }
            ++st.depth;
        }
        // Stack sizes at the rule's start, restored below if it fails.
        const std::size_t items = st.items.size();
        const std::size_t marks = st.marks.size();
        const bool ok = pg::normal<Rule>::template match<A, M, Action, Control>(in, st);
        if constexpr (nests) {
            --st.depth;
        }
        if (!ok) {
            // Only what the rule pushed is dropped; actions that take items from below the rule's start
            // (a callee, a left operand) never fail after taking them.
            if (st.items.size() > items) {
                st.items.resize(items);
            }
            if (st.marks.size() > marks) {
                st.marks.resize(marks);
            }
        }
        if constexpr (memo >= 0) {
            // Each of these rules yields exactly one item when it matches.
            if (!ok) {
                st.remember(memo, offset, Outcome{});
            } else if (st.items.size() == items + 1 && st.marks.size() == marks) {
                st.remember(memo, offset,
                            Outcome{true, static_cast<std::size_t>(in.current() - st.base), st.items.back()});
            }
        }
        return ok;
    }
};

// ---- Actions

template <typename Rule> struct action : pg::nothing<Rule> {};

template <> struct action<grammar::mark> {
    // Records the current stack height; popToMark later takes every item above it.
    static void apply0(State &st) { st.marks.push_back(st.items.size()); }
};

// Pushes the matched text as a Name item.
struct push_name {
    template <typename In> static void apply(const In &in, State &st) {
        st.pushName(utf8(in.begin(), in.end()));
    }
};
template <> struct action<grammar::fn_name> : push_name {};
template <> struct action<grammar::param_name> : push_name {};
template <> struct action<grammar::for_var> : push_name {};
template <> struct action<grammar::target_name> : push_name {};
template <> struct action<grammar::field_name> : push_name {};
template <> struct action<grammar::key_name> : push_name {};

template <> struct action<grammar::var_name> {
    // Builds the VarRef node right away, so a name used in an expression is already a node.
    template <typename In> static bool apply(const In &in, State &st) {
        return st.pushNode(std::make_shared<VarRef>(utf8(in.begin(), in.end())));
    }
};

// A literal without '.' becomes a 64-bit integer Number; one that from_chars cannot take whole,
// such as a value too large for int64, goes to readReal like a literal with a fraction, e.g. 42
// stays integer and 1.5 goes to readReal.
template <> struct action<grammar::number_raw> {
    template <typename In> static bool apply(const In &in, State &st) {
        const char *b = in.begin();
        const char *e = in.end();
        if (!std::memchr(b, '.', static_cast<std::size_t>(e - b))) {
            std::int64_t v = 0;
            const auto r = std::from_chars(b, e, v);
            if (r.ec == std::errc() && r.ptr == e) {
                return st.pushNode(std::make_shared<Number>(v));
            }
        }
        return st.pushNode(std::make_shared<Number>(readReal(std::string_view(b, e))));
    }
};

template <> struct action<grammar::dq_string> {
    template <typename In> static bool apply(const In &in, State &st) {
        // Strips the two quotes; sq_string reuses this action because both quote forms take the
        // same escapes.
        return st.pushNode(std::make_shared<LuaString>(decodeQuoted(in.begin() + 1, in.end() - 1)));
    }
};
template <> struct action<grammar::sq_string> : action<grammar::dq_string> {};
template <> struct action<grammar::long_string> {
    template <typename In> static bool apply(const In &in, State &st) {
        // Strips [[ and ]]; the text between them is kept without decoding.
        return st.pushNode(std::make_shared<LuaString>(utf8(in.begin() + 2, in.end() - 2)));
    }
};

template <> struct action<grammar::nil_lit> {
    static bool apply0(State &st) { return st.pushNode(Nil::instance()); }
};
template <> struct action<grammar::true_lit> {
    static bool apply0(State &st) { return st.pushNode(std::make_shared<Bool>(true)); }
};
template <> struct action<grammar::false_lit> {
    static bool apply0(State &st) { return st.pushNode(std::make_shared<Bool>(false)); }
};
template <> struct action<grammar::variadic_lit> {
    static bool apply0(State &st) { return st.pushNode(VariadicArgs::instance()); }
};

template <> struct action<grammar::param_dots> {
    // The Flag tells the param_list action that '...' ended the list.
    static void apply0(State &st) { st.pushFlag(true); }
};

template <> struct action<grammar::param_list> {
    // Folds everything above the mark into one Params item: names in text order, flag set when
    // '...' was present.
    static void apply0(State &st) {
        Item params;
        params.kind = Item::Kind::Params;
        for (auto &item : st.popToMark()) {
            if (item.kind == Item::Kind::Name) {
                params.names << item.text;
            } else if (item.kind == Item::Kind::Flag) {
                params.flag = true;
            }
        }
        st.items.push_back(std::move(params));
    }
};

// Table constructors
template <> struct action<grammar::tlc_text> {
    // Pushes a Text item for a line comment before a field, untrimmed, whereas ic_text is trimmed.
    template <typename In> static void apply(const In &in, State &st) {
        st.pushText(utf8(in.begin(), in.end()));
    }
};
template <> struct action<grammar::ic_text> {
    template <typename In> static void apply(const In &in, State &st) {
        st.pushText(trimScriptWhitespace(utf8(in.begin(), in.end())));
    }
};

// Pops the optional inline comment that follows a field's value.
std::optional<QString> popFieldComment(State &st) {
    // Each field rule's opt<inline_comment> pushes at most one Text on top of the value, so a Text
    // on top can only be that comment.
    if (st.items.back().kind == Item::Kind::Text) {
        return st.pop().text;
    }
    return std::nullopt;
}

void pushField(State &st, Field field) {
    Item item;
    item.kind = Item::Kind::Field;
    item.field = std::make_shared<Field>(std::move(field));
    st.items.push_back(std::move(item));
}

template <> struct action<grammar::index_field> {
    // Stack on entry, bottom to top: index, value, optional comment Text.
    static bool apply0(State &st) {
        auto comment = popFieldComment(st);
        auto value = st.popExpression();
        auto index = st.popExpression();
        pushField(st, Field(std::move(comment), std::move(value), std::nullopt, std::move(index)));
        return true;
    }
};
template <> struct action<grammar::named_field> {
    static bool apply0(State &st) {
        auto comment = popFieldComment(st);
        auto value = st.popExpression();
        // key_name pushed a Name item whose text is the key.
        auto name = st.pop().text;
        pushField(st, Field(std::move(comment), std::move(value), std::move(name)));
        return true;
    }
};
template <> struct action<grammar::positional_field> {
    static bool apply0(State &st) {
        auto comment = popFieldComment(st);
        auto value = st.popExpression();
        pushField(st, Field(std::move(comment), std::move(value)));
        return true;
    }
};

template <> struct action<grammar::field_entry> {
    // Merges one entry: Text items before the Field are whole-line comments and a Text after it is
    // the comment after the comma. Lines are joined by newlines, then the field's own comment and
    // the after-comma text joined by ", "; lines a and b, field comment c and after-comma d give
    // three lines: a, b, then "c, d".
    static void apply0(State &st) {
        QStringList lines;
        std::shared_ptr<Field> field;
        std::optional<QString> afterComma;
        for (auto &item : st.popToMark()) {
            if (item.kind == Item::Kind::Field) {
                field = item.field;
            } else if (item.kind == Item::Kind::Text) {
                if (field) {
                    afterComma = item.text;
                } else {
                    lines << item.text;
                }
            }
        }
        std::optional<QString> comment = field->comment();
        if (afterComma) {
            comment = comment ? *comment + QStringLiteral(", ") + *afterComma : *afterComma;
        }
        if (!lines.isEmpty()) {
            QString joined = lines.join(QLatin1Char('\n'));
            if (comment) {
                joined += QLatin1Char('\n') + *comment;
            }
            comment = joined;
        }
        // field is set here, because the field rule must match inside every entry.
        pushField(st, Field(comment, field->value(), field->name(), field->index()));
    }
};

template <> struct action<grammar::table> {
    // Every item above the table's mark is a Field from field_entry; an empty table gives no
    // fields.
    static bool apply0(State &st) {
        std::vector<Field> fields;
        for (auto &item : st.popToMark()) {
            fields.push_back(std::move(*item.field));
        }
        return st.pushNode(std::make_shared<Table>(std::move(fields)));
    }
};

template <> struct action<grammar::inline_function> {
    static bool apply0(State &st) {
        auto body = st.popBlock();
        // Params lies under the body Block, as inline_function pushed them.
        Item params = st.pop();
        return st.pushNode(std::make_shared<InlineFunction>(params.names, std::move(body), params.flag));
    }
};

// Postfix
ExpressionList expressionsOf(std::vector<Item> items) {
    // Unchecked casts: callers pass only Node items holding expressions.
    ExpressionList out;
    out.reserve(items.size());
    for (auto &item : items) {
        out.push_back(std::static_pointer_cast<const Expression>(std::move(item.node)));
    }
    return out;
}

template <> struct action<grammar::call_suffix> {
    static bool apply0(State &st) {
        // The callee sits just below the mark and the arguments above it. The node is built and
        // height-checked before anything is popped, so a refusal leaves the stack intact. A VarRef
        // callee gives Call by name, a FieldAccess gives CallFieldAccess, anything else
        // CallExpression.
        const std::size_t from = st.marks.back();
        auto callee = std::static_pointer_cast<const Expression>(st.items[from - 1].node);
        ExpressionList args;
        for (std::size_t i = from; i < st.items.size(); ++i) {
            args.push_back(std::static_pointer_cast<const Expression>(st.items[i].node));
        }
        std::shared_ptr<const Ast> call;
        if (callee->kind() == NodeKind::VarRef) {
            call = std::make_shared<Call>(static_cast<const VarRef &>(*callee).name(), std::move(args));
        } else if (callee->kind() == NodeKind::FieldAccess) {
            call = std::make_shared<CallFieldAccess>(std::static_pointer_cast<const FieldAccess>(callee),
                                                     std::move(args));
        } else {
            call = std::make_shared<CallExpression>(std::move(callee), std::move(args));
        }
        if (call->height() > kMaxTreeHeight) {
            return false;
        }
        // Removes the arguments with the mark, then the callee below it.
        st.popToMark();
        st.pop();
        return st.pushNode(std::move(call));
    }
};
template <> struct action<grammar::index_suffix> {
    static bool apply0(State &st) {
        // Replaces the indexed expression and the index with one Index node.
        return st.replaceTop(2, std::make_shared<Index>(st.peekExpression(2), st.peekExpression(1)));
    }
};
template <> struct action<grammar::field_suffix> {
    static bool apply0(State &st) {
        // The top item is the Name pushed by field_name.
        return st.replaceTop(2, std::make_shared<FieldAccess>(st.peekExpression(2), st.items.back().text));
    }
};

// Operators
template <class Node> struct fold_right {
    // Builds from the right: for operands a, b, c the loop runs i = 1 then 0, giving Node(a,
    // Node(b, c)). With one operand the loop does not run and that operand is pushed unchanged.
    // Each step is height-checked.
    static bool apply0(State &st) {
        ExpressionList operands = expressionsOf(st.popToMark());
        ExpressionPtr acc = operands.back();
        for (std::size_t i = operands.size() - 1; i-- > 0;) {
            if constexpr (std::is_same_v<Node, Exponent>) {
                acc = std::make_shared<Exponent>(operands[i], acc);
            } else {
                acc = std::make_shared<Node>(ExpressionList{operands[i], acc});
            }
            if (acc->height() > kMaxTreeHeight) {
                return false;
            }
        }
        return st.pushNode(std::move(acc));
    }
};
template <> struct action<grammar::exponentiation> : fold_right<Exponent> {};
template <> struct action<grammar::concatenation> : fold_right<Concatenate> {};

template <class Node> struct flat_chain {
    static bool apply0(State &st) {
        ExpressionList operands = expressionsOf(st.popToMark());
        // One operand means no operator was present, so no chain node is made.
        if (operands.size() == 1) {
            return st.pushNode(std::move(operands.front()));
        }
        return st.pushNode(std::make_shared<Node>(std::move(operands)));
    }
};
template <> struct action<grammar::and_expr> : flat_chain<And> {};
template <> struct action<grammar::or_expr> : flat_chain<Or> {};

template <int Op> struct push_op {
    static void apply0(State &st) {
        Item item;
        item.kind = Item::Kind::Op;
        item.op = Op;
        st.items.push_back(std::move(item));
    }
};
template <> struct action<grammar::op_not> : push_op<1> {};
template <> struct action<grammar::op_neg> : push_op<2> {};
template <> struct action<grammar::op_len> : push_op<3> {};
template <> struct action<grammar::unary> {
    // The mark was pushed before the optional operator, so items hold either the operand alone or
    // an Op item followed by it.
    static bool apply0(State &st) {
        auto items = st.popToMark();
        auto operand = std::static_pointer_cast<const Expression>(std::move(items.back().node));
        if (items.size() == 1) {
            return st.pushNode(std::move(operand));
        }
        switch (items.front().op) {
        case 1:
            return st.pushNode(std::make_shared<Not>(std::move(operand)));
        case 2:
            return st.pushNode(std::make_shared<Negative>(std::move(operand)));
        default:
            return st.pushNode(std::make_shared<Length>(std::move(operand)));
        }
    }
};

template <class Node> struct operands_pair {
    // For node types built from an expression list (Multiply, Add); binary_pair serves those
    // taking two arguments. Both replace the two top expressions.
    static bool apply0(State &st) {
        return st.replaceTop(
            2, std::make_shared<Node>(ExpressionList{st.peekExpression(2), st.peekExpression(1)}));
    }
};
template <class Node> struct binary_pair {
    static bool apply0(State &st) {
        return st.replaceTop(2, std::make_shared<Node>(st.peekExpression(2), st.peekExpression(1)));
    }
};
template <> struct action<grammar::mul_tail> : operands_pair<Multiply> {};
template <> struct action<grammar::div_tail> : binary_pair<Divide> {};
template <> struct action<grammar::mod_tail> : binary_pair<Modulo> {};
template <> struct action<grammar::add_tail> : operands_pair<Add> {};
template <> struct action<grammar::sub_tail> : binary_pair<Subtract> {};
template <> struct action<grammar::eq_tail> : binary_pair<Equals> {};
template <> struct action<grammar::ne_tail> : binary_pair<NotEquals> {};
template <> struct action<grammar::le_tail> : binary_pair<LessEq> {};
template <> struct action<grammar::ge_tail> : binary_pair<GreaterEq> {};
template <> struct action<grammar::lt_tail> : binary_pair<Less> {};
template <> struct action<grammar::gt_tail> : binary_pair<Greater> {};

// Comments
template <> struct action<grammar::ml_comment> {
    // Skips the four bytes of --[[ and the two of ]].
    template <typename In> static bool apply(const In &in, State &st) {
        return st.pushNode(std::make_shared<MultiLineComment>(utf8(in.begin() + 4, in.end() - 2)));
    }
};
template <> struct action<grammar::sl_comment> {
    template <typename In> static bool apply(const In &in, State &st) {
        // Drops the leading two dashes; the rest is kept untrimmed.
        return st.pushNode(std::make_shared<SingleLineComment>(utf8(in.begin() + 2, in.end())));
    }
};
template <> struct action<grammar::tail_comment> {
    template <typename In> static void apply(const In &in, State &st) {
        // Skips the two dashes and trims, producing the Text that inline_tail pops.
        st.pushText(trimScriptWhitespace(utf8(in.begin() + 2, in.end())));
    }
};
template <> struct action<grammar::inline_tail> {
    // Pops the trailing comment text and attaches it to the statement below; a comment after any
    // other kind of statement is read and dropped.
    static void apply0(State &st) {
        QString text = st.pop().text;
        auto &node = st.items.back().node;
        const NodeKind k = node->kind();
        if (k == NodeKind::Return || k == NodeKind::Call || k == NodeKind::Assign) {
            // The node was made by this parse and is not shared yet.
            std::const_pointer_cast<Ast>(node)->setComment(std::move(text));
        }
    }
};

// Statements
template <> struct action<grammar::local_flag> {
    // opt<kw_local> always matches, consuming bytes only when 'local' was present, so the match
    // length gives the flag.
    template <typename In> static void apply(const In &in, State &st) { st.pushFlag(in.size() > 0); }
};

template <> struct action<grammar::function_def> {
    static bool apply0(State &st) {
        // Pops in reverse of push order: body, Params, name, local Flag.
        auto body = st.popBlock();
        Item params = st.pop();
        QString name = st.pop().text;
        const bool isLocal = st.pop().flag;
        return st.pushNode(std::make_shared<FunctionDef>(std::move(name), params.names, std::move(body),
                                                         isLocal, params.flag));
    }
};

template <> struct action<grammar::elseif_part> {
    static void apply0(State &st) {
        Item item;
        item.kind = Item::Kind::ElseIf;
        // The block is on top and the condition below it, in text order.
        auto block = st.popBlock();
        auto condition = st.popExpression();
        item.elseIf = std::make_shared<ElseIf>(ElseIf{std::move(condition), std::move(block)});
        st.items.push_back(std::move(item));
    }
};
template <> struct action<grammar::else_part> {
    // Relabels the Block that else_part left on top; if_stmt treats any item after the then block
    // that is not ElseIf as the else block.
    static void apply0(State &st) { st.items.back().kind = Item::Kind::Else; }
};

template <> struct action<grammar::if_stmt> {
    static bool apply0(State &st) {
        // items[0] is the condition and items[1] the then block; elseIfs stays nullopt when there
        // is no elseif at all.
        auto items = st.popToMark();
        auto condition = std::static_pointer_cast<const Expression>(items[0].node);
        auto thenBlock = std::static_pointer_cast<const Block>(items[1].node);
        std::optional<std::vector<ElseIf>> elseIfs;
        BlockPtr elseBlock;
        for (std::size_t i = 2; i < items.size(); ++i) {
            if (items[i].kind == Item::Kind::ElseIf) {
                if (!elseIfs) {
                    elseIfs.emplace();
                }
                elseIfs->push_back(*items[i].elseIf);
            } else {
                elseBlock = std::static_pointer_cast<const Block>(items[i].node);
            }
        }
        return st.pushNode(std::make_shared<If>(std::move(condition), std::move(thenBlock),
                                                std::move(elseIfs), std::move(elseBlock)));
    }
};

template <> struct action<grammar::while_stmt> {
    static bool apply0(State &st) {
        auto body = st.popBlock();
        auto condition = st.popExpression();
        return st.pushNode(std::make_shared<While>(std::move(condition), std::move(body)));
    }
};
template <> struct action<grammar::repeat_stmt> {
    static bool apply0(State &st) {
        // The condition follows the body in the text, so it is on top.
        auto condition = st.popExpression();
        auto body = st.popBlock();
        return st.pushNode(std::make_shared<Repeat>(std::move(body), std::move(condition)));
    }
};
template <> struct action<grammar::for_numeric> {
    static bool apply0(State &st) {
        // Items: variable name, start, limit, optional step, body; for i = 1, 10, 2 gives five
        // items, so items[3] is the step.
        auto items = st.popToMark();
        auto body = std::static_pointer_cast<const Block>(items.back().node);
        auto start = std::static_pointer_cast<const Expression>(items[1].node);
        auto limit = std::static_pointer_cast<const Expression>(items[2].node);
        ExpressionPtr step;
        if (items.size() == 5) {
            step = std::static_pointer_cast<const Expression>(items[3].node);
        }
        return st.pushNode(std::make_shared<For>(items[0].text, std::move(start), std::move(limit),
                                                 std::move(step), std::move(body)));
    }
};
template <> struct action<grammar::for_in> {
    static bool apply0(State &st) {
        // After the body is removed, Name items are the loop variables and every other item an
        // iterator expression, each in text order.
        auto items = st.popToMark();
        auto body = std::static_pointer_cast<const Block>(items.back().node);
        items.pop_back();
        QStringList names;
        ExpressionList iterators;
        for (auto &item : items) {
            if (item.kind == Item::Kind::Name) {
                names << item.text;
            } else {
                iterators.push_back(std::static_pointer_cast<const Expression>(item.node));
            }
        }
        return st.pushNode(
            std::make_shared<ForEach>(std::move(names), std::move(iterators), std::move(body)));
    }
};
template <> struct action<grammar::return_stmt> {
    static bool apply0(State &st) {
        // No items means a bare return, kept as nullopt rather than an empty list.
        auto items = st.popToMark();
        std::optional<ExpressionList> values;
        if (!items.empty()) {
            values = expressionsOf(std::move(items));
        }
        return st.pushNode(std::make_shared<Return>(std::move(values)));
    }
};
template <> struct action<grammar::break_stmt> {
    static bool apply0(State &st) { return st.pushNode(std::make_shared<Break>()); }
};
template <> struct action<grammar::assignment> {
    static bool apply0(State &st) {
        auto items = st.popToMark();
        // The Flag from local_flag lies just under the mark.
        const bool isLocal = st.pop().flag;
        QStringList targets;
        ExpressionList values;
        for (auto &item : items) {
            if (item.kind == Item::Kind::Name) {
                targets << item.text;
            } else {
                values.push_back(std::static_pointer_cast<const Expression>(item.node));
            }
        }
        return st.pushNode(std::make_shared<Assign>(isLocal, std::move(targets), std::move(values)));
    }
};
template <> struct action<grammar::call_stmt> {
    static bool apply0(State &st) {
        // Makes call_stmt fail unless the expression ended in a Call or CallFieldAccess; control
        // then drops the node it pushed.
        const NodeKind k = st.items.back().node->kind();
        return k == NodeKind::Call || k == NodeKind::CallFieldAccess;
    }
};
template <> struct action<grammar::block> {
    static bool apply0(State &st) {
        std::vector<StatementPtr> statements;
        // Every item above the mark is a statement node, comment nodes included.
        for (auto &item : st.popToMark()) {
            statements.push_back(std::static_pointer_cast<const Statement>(std::move(item.node)));
        }
        return st.pushNode(std::make_shared<Block>(std::move(statements)));
    }
};

// Line and column (1-based, in UTF-16 units) of a byte offset; CR LF, CR and LF end a line.
std::pair<int, int> lineAndColumn(const QByteArray &bytes, qsizetype offset) {
    int line = 1;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < offset; ++i) {
        const char c = bytes[i];
        if (c == '\n' || (c == '\r' && !(i + 1 < bytes.size() && bytes[i + 1] == '\n'))) {
            ++line;
            lineStart = i + 1;
        }
    }
    const int column =
        static_cast<int>(QString::fromUtf8(bytes.constData() + lineStart, offset - lineStart).size()) + 1;
    return {line, column};
}

} // namespace

// Runs the parse on the script thread, forwarding the call when made elsewhere and returning its
// result.
Block parse(const QString &source) {
    // Nodes are shared immutable data, so the tree may be read on any thread.
    if (!onScriptThread()) {
        return runOnScriptThread([&source] { return parse(source); });
    }
    // Converted to UTF-8 once; every offset, memo table and error position refers to these bytes.
    const QByteArray bytes = source.toUtf8();
    pg::memory_input<pg::tracking_mode::lazy, pg::eol::lf_crlf> in(
        bytes.constData(), static_cast<std::size_t>(bytes.size()), "script");
    // The memo tables are sized from the same bytes the input reads.
    State st(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    bool ok = false;
    const char *stopped = nullptr;
    try {
        ok = pg::parse<grammar::block, action, control>(in, st);
        // Where reading stopped, used as the error position when input is left over.
        stopped = in.current();
    } catch (const TooDeep &deep) {
        stopped = deep.at;
    }
    // Fails when the grammar failed, bytes remain unread or the stack does not hold exactly the
    // top-level Block; every failure gives the same message, located where reading stopped.
    if (!ok || !in.empty() || st.items.size() != 1) {
        const auto offset = static_cast<qsizetype>(stopped - bytes.constData());
        const auto [line, column] = lineAndColumn(bytes, offset);
        throw FormatException(QStringLiteral("end of input expected"), line, column);
    }
    // Copies the Block out of the shared node before handing it to resolveSlots.
    Block chunk = *std::static_pointer_cast<const Block>(st.items.back().node);
    resolveSlots(chunk);
    return chunk;
}

} // namespace vyn::lua
