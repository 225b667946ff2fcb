/*
 * Walks a parsed chunk once and writes, at every declaration and use of a name, where its value
 * lives: slots of the enclosing scopes, the globals' scope, or a lookup by name. Resolver keeps a
 * stack of StaticScope, one for each function call, numeric or generic for, and block that
 * declares locals, pushed and popped as the walk enters and leaves them. collectLocals fills a
 * scope with its locals before the statements are walked, so a use sees every slot its scope can
 * have. resolveSlots runs the walk at most once per chunk, under a lock.
 */
#include "lua/lua_slots.h"

#include <mutex>

namespace vyn::lua {

namespace {

// Unchecked downcast; each caller switches on kind() first, so the node is already known to be a
// T.
template <class T> const T &as(const Ast &a) {
    return static_cast<const T &>(a);
}

// The names one scope of the running code can bind, by slot.
struct StaticScope {
    // A name's slot is its index here. add never stores a name twice, so a name declared twice in
    // one scope reuses its first slot.
    std::vector<NameId> names;

    // Linear search in slot order; returns kNone when the scope cannot bind the name.
    std::uint32_t slotOf(NameId id) const {
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i] == id) {
                return static_cast<std::uint32_t>(i);
            }
        }
        return kNone;
    }
    // The slot of the name, adding one when the name has none yet.
    std::uint32_t add(NameId id) {
        const std::uint32_t at = slotOf(id);
        if (at != kNone) {
            return at;
        }
        names.push_back(id);
        return static_cast<std::uint32_t>(names.size() - 1);
    }
    // All bits set, returned by slotOf for a name the scope does not hold.
    static constexpr std::uint32_t kNone = ~std::uint32_t(0);
};

class Resolver {
public:
    // No scope is pushed, so top-level declarations get no slot from declared() and uses that no
    // scope holds get no refs.
    void chunk(const Block &block) {
        // The chunk's top level runs in the globals' scope, which is indexed by name number.
        statements(block);
    }

private:
    // The scopes enclosing the place being resolved, innermost last; empty at the top level of a chunk.
    std::vector<StaticScope> scopes_;

    // Walks the stack from the innermost scope outwards. hops counts every scope passed, including
    // those without the name. Example: scopes [function{x, y}, block{x}] and x give refs {0, 0}
    // then {1, 0}, so a slot not yet filled in the block falls through to the function's.
    NameSlots find(NameId id) const {
        NameSlots at;
        at.byName = false;
        std::uint32_t hops = 0;
        for (auto s = scopes_.rbegin(); s != scopes_.rend(); ++s, ++hops) {
            const std::uint32_t slot = s->slotOf(id);
            if (slot == StaticScope::kNone) {
                continue;
            }
            // When more scopes can bind the name than NameSlots holds, the slots are dropped and
            // the default NameSlots is returned instead.
            if (at.count == NameSlots::kMax) {
                return NameSlots{}; // looked for by name
            }
            at.refs[at.count++] = SlotRef{hops, slot};
        }
        return at;
    }

    // Where a declaration in the running scope binds the name: its slot there, or the globals' scope.
    NameSlots declared(NameId id) {
        NameSlots at;
        at.byName = false;
        if (!scopes_.empty()) {
            at.count = 1;
            at.refs[0] = SlotRef{0, scopes_.back().add(id)};
        }
        return at;
    }

    // Resolves the statements of a block in a new scope that starts with the given names; returns the
    // number of slots the scope needs.
    std::uint32_t inScope(StaticScope scope, const Block &block) {
        scopes_.push_back(std::move(scope));
        statements(block);
        const auto size = static_cast<std::uint32_t>(scopes_.back().names.size());
        scopes_.pop_back();
        return size;
    }

    // The locals a block declares into the scope it runs in.
    static void collectLocals(const Block &block, StaticScope &into) {
        for (const auto &s : block.statements()) {
            switch (s->kind()) {
            case NodeKind::Assign:
                if (as<Assign>(*s).isLocal()) {
                    for (NameId id : as<Assign>(*s).targetIds()) {
                        into.add(id);
                    }
                }
                break;
            case NodeKind::FunctionDef:
                if (as<FunctionDef>(*s).isLocal()) {
                    into.add(as<FunctionDef>(*s).nameId());
                }
                break;
            case NodeKind::Block:
                collectLocals(as<Block>(*s), into);
                break;
            default:
                break;
            }
        }
    }

    void statements(const Block &block) {
        for (const auto &s : block.statements()) {
            node(*s);
        }
    }

    // A block run as the body of a loop or a branch: in a scope of its own when it declares locals.
    void child(const Block &block) {
        if (!block.declaresLocals()) {
            statements(block);
            return;
        }
        StaticScope scope;
        collectLocals(block, scope);
        block.setFrameSize(inScope(std::move(scope), block));
    }

    // Slot order is parameters, then the varargs, then the body's locals. Example: function(a, b,
    // ...) local c gives a 0, b 1, varargs 2, c 3 and frameSize 4. fixedFrame holds only when the
    // function is not variadic and its body makes no functions.
    void function(const FunctionShape &shape) {
        StaticScope scope;
        // Cleared first, so the list has one entry per parameter id even if the shape already held
        // slots.
        shape.parameterSlots.clear();
        for (NameId id : shape.parameterIds) {
            shape.parameterSlots.push_back(scope.add(id));
        }
        if (shape.isVariadic) {
            shape.varargsSlot = scope.add(Names::varargs());
        }
        collectLocals(*shape.body, scope);
        shape.frameSize = inScope(std::move(scope), *shape.body);
        shape.fixedFrame = !shape.isVariadic && !shape.body->makesFunctions();
    }

    void expressions(const ExpressionList &list) {
        for (const auto &e : list) {
            node(*e);
        }
    }

    void node(const Ast &n) {
        switch (n.kind()) {
        case NodeKind::Block:
            statements(as<Block>(n));
            return;
        // The values are resolved before the targets. Each local target is bound in the running
        // scope; any other target is looked up like a use.
        case NodeKind::Assign: {
            const auto &a = as<Assign>(n);
            expressions(a.values());
            std::vector<NameSlots> targets;
            for (NameId id : a.targetIds()) {
                targets.push_back(a.isLocal() ? declared(id) : find(id));
            }
            a.setTargetSlots(std::move(targets));
            return;
        }
        case NodeKind::If: {
            const auto &i = as<If>(n);
            node(*i.condition());
            child(*i.thenBlock());
            if (i.elseIfs()) {
                for (const auto &e : *i.elseIfs()) {
                    node(*e.condition);
                    child(*e.block);
                }
            }
            if (i.elseBlock()) {
                child(*i.elseBlock());
            }
            return;
        }
        case NodeKind::While:
            node(*as<While>(n).condition());
            child(*as<While>(n).body());
            return;
        // The condition is resolved after the body's scope is popped, so it sees only the
        // enclosing scopes.
        case NodeKind::Repeat:
            child(*as<Repeat>(n).body());
            node(*as<Repeat>(n).condition());
            return;
        // start, limit and step are resolved before the loop's scope is pushed, so they cannot see
        // the loop variable.
        case NodeKind::For: {
            const auto &f = as<For>(n);
            node(*f.start());
            node(*f.limit());
            if (f.step()) {
                node(*f.step());
            }
            StaticScope scope;
            scope.add(f.variableId()); // slot 0
            scopes_.push_back(std::move(scope));
            child(*f.body());
            // Read after the body is walked, because a body without a scope of its own runs in
            // this one.
            f.setFrameSize(static_cast<std::uint32_t>(scopes_.back().names.size()));
            scopes_.pop_back();
            return;
        }
        // The iterator expressions are resolved outside the loop. The loop's names take slots 0,
        // 1, ... in the order they are written.
        case NodeKind::ForEach: {
            const auto &f = as<ForEach>(n);
            expressions(f.iterators());
            StaticScope scope;
            std::vector<std::uint32_t> slots;
            for (NameId id : f.nameIds()) {
                slots.push_back(scope.add(id));
            }
            scopes_.push_back(std::move(scope));
            child(*f.body());
            f.setNameSlots(std::move(slots), static_cast<std::uint32_t>(scopes_.back().names.size()));
            scopes_.pop_back();
            return;
        }
        // The body is resolved before the name is declared. When collectLocals has already put a
        // local function's name in the enclosing scope, uses of the name inside the body still
        // find that slot.
        case NodeKind::FunctionDef: {
            const auto &f = as<FunctionDef>(n);
            function(*f.shape());
            if (f.isLocal()) {
                f.setNameSlots(declared(f.nameId()));
            }
            return;
        }
        case NodeKind::Return:
            if (as<Return>(n).values()) {
                expressions(*as<Return>(n).values());
            }
            return;
        // The callee named by a plain name is resolved like a VarRef; its arguments are resolved
        // after it.
        case NodeKind::Call:
            as<Call>(n).setNameSlots(find(as<Call>(n).nameId()));
            expressions(as<Call>(n).arguments());
            return;
        case NodeKind::CallFieldAccess:
            node(*as<CallFieldAccess>(n).target());
            expressions(as<CallFieldAccess>(n).arguments());
            return;
        case NodeKind::CallExpression:
            node(*as<CallExpression>(n).callee());
            expressions(as<CallExpression>(n).arguments());
            return;
        case NodeKind::VarRef:
            as<VarRef>(n).setNameSlots(find(as<VarRef>(n).nameId()));
            return;
        case NodeKind::FieldAccess:
            node(*as<FieldAccess>(n).target());
            return;
        case NodeKind::Index:
            node(*as<Index>(n).target());
            node(*as<Index>(n).key());
            return;
        case NodeKind::Table:
            for (const auto &field : as<Table>(n).fields()) {
                if (field.index()) {
                    node(*field.index());
                }
                node(*field.value());
            }
            return;
        case NodeKind::InlineFunction:
            function(*as<InlineFunction>(n).shape());
            return;
        // These operators keep their operands in one list (a chain such as a + b + c); the cases
        // below have exactly a left and a right.
        case NodeKind::Add:
        case NodeKind::Multiply:
        case NodeKind::Concatenate:
        case NodeKind::And:
        case NodeKind::Or:
            expressions(as<OperandsExpression>(n).operands());
            return;
        case NodeKind::Subtract:
        case NodeKind::Divide:
        case NodeKind::Modulo:
        case NodeKind::Exponent:
        case NodeKind::Equals:
        case NodeKind::NotEquals:
        case NodeKind::Less:
        case NodeKind::LessEq:
        case NodeKind::Greater:
        case NodeKind::GreaterEq:
            node(*as<BinaryExpression>(n).left());
            node(*as<BinaryExpression>(n).right());
            return;
        case NodeKind::Not:
        case NodeKind::Negative:
        case NodeKind::Length:
            node(*as<UnaryExpression>(n).operand());
            return;
        // Leaves that bind and use no names.
        case NodeKind::Break:
        case NodeKind::SingleLineComment:
        case NodeKind::MultiLineComment:
        case NodeKind::VariadicArgs:
        case NodeKind::LuaString:
        case NodeKind::Number:
        case NodeKind::Bool:
        case NodeKind::Nil:
            return;
        }
    }
};

} // namespace

// Checked once without the lock as the fast path, then again under it, so two threads that both
// saw an unresolved tree do not both walk it. The mark is set only after the whole walk.
void resolveSlots(const Block &chunk) {
    if (chunk.slotsResolved()) {
        return;
    }
    // Trees built outside the parser are resolved on their first evaluation, maybe on several threads.
    static std::mutex lock;
    const std::lock_guard<std::mutex> guard(lock);
    if (chunk.slotsResolved()) {
        return;
    }
    Resolver().chunk(chunk);
    chunk.markSlotsResolved();
}

} // namespace vyn::lua
