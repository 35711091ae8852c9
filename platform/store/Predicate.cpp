/*
 * Holds one condition on an object in two forms: `appendSQL` writes it as SQL with bound values
 * for stored rows, and `evaluate` tests it on an object in memory. `sqlLikePattern` and
 * `matchesLike` are the same pair for wildcard patterns. The factory functions fill in just the
 * fields their kind reads, and an And predicate passes both operations on to its parts. A change
 * to what a kind means has to be made on both sides, or stored rows and objects in memory will be
 * judged differently.
 */
#include "platform/store/Predicate.h"

#include "platform/store/ManagedObject.h"
#include "platform/store/ManagedObjectModel.h"
#include "platform/store/SQLiteDatabase.h"

#include <cctype>

namespace platform {

namespace {

    // Gives -1, 0 or 1, or nothing for values of kinds that cannot be ordered, such as a number
    // and a text; the callers take nothing as no match.
    std::optional<int> compareValues(const Value& left, const Value& right)
    {
        auto order = [](auto a, auto b) { return a < b ? -1 : (b < a ? 1 : 0); };
        if (left.isDate() && right.isDate())
            return order(*left.dateValue(), *right.dateValue());
        if (left.isNumber() && right.isNumber()) {
            // Integers are compared as integers because a double cannot hold every large one:
            // 9007199254740993 and 9007199254740992 would come out equal. A mixed pair such as 2
            // and 2.5 is compared as doubles.
            if (left.isInteger() && right.isInteger())
                return order(*left.int64Value(), *right.int64Value());
            return order(*left.doubleValue(), *right.doubleValue());
        }
        if (left.string() && right.string())
            return order(*left.string(), *right.string());
        if (left.data() && right.data())
            return order(*left.data(), *right.data());
        return std::nullopt;
    }

    bool valuesEqual(const Value& left, const Value& right)
    {
        if (left.isNull() || right.isNull())
            return left.isNull() && right.isNull();
        auto order = compareValues(left, right);
        return order && *order == 0;
    }

    // Reads the length from the first byte: "é" starts with 0xC3 and gives 2. A stray continuation
    // byte counts as one character, so the result is at least 1 and the matcher always moves on.
    size_t utf8SequenceLength(unsigned char lead)
    {
        if (lead >= 0xF0)
            return 4;
        if (lead >= 0xE0)
            return 3;
        if (lead >= 0xC0)
            return 2;
        return 1;
    }

} // namespace

Predicate Predicate::equal(std::string key, Value value)
{
    Predicate predicate(Kind::Equal, std::move(key));
    predicate.m_value = std::move(value);
    return predicate;
}

// A null object asks for objects whose relationship is not set.
Predicate Predicate::equalObject(std::string key, std::shared_ptr<ManagedObject> object)
{
    Predicate predicate(Kind::EqualObject, std::move(key));
    predicate.m_object = std::move(object);
    return predicate;
}

Predicate Predicate::lessThan(std::string key, Value value)
{
    Predicate predicate(Kind::LessThan, std::move(key));
    predicate.m_value = std::move(value);
    return predicate;
}

// The pattern is stored as text, which `appendSQL` and `evaluate` rely on when they dereference
// `m_value.string()` without a test.
Predicate Predicate::like(std::string key, std::string pattern)
{
    Predicate predicate(Kind::Like, std::move(key));
    predicate.m_value = Value(std::move(pattern));
    return predicate;
}

Predicate Predicate::in(std::string key, std::vector<Value> values)
{
    Predicate predicate(Kind::In, std::move(key));
    predicate.m_values = std::move(values);
    return predicate;
}

Predicate Predicate::andPredicate(std::vector<Predicate> predicates)
{
    Predicate predicate(Kind::And, {});
    predicate.m_predicates = std::move(predicates);
    return predicate;
}

// Characters that are special to LIKE are escaped before the wildcards are put in their terms, so
// `50%_*` becomes `50\%\_%` and matches texts that begin with "50%_".
std::string Predicate::sqlLikePattern(const std::string& pattern)
{
    std::string escaped;
    for (char c : pattern) {
        if (c == '*')
            escaped += '%';
        else if (c == '?')
            escaped += '_';
        else {
            if (c == '%' || c == '_' || c == '\\')
                escaped += '\\';
            escaped += c;
        }
    }
    return escaped;
}

// Walks both strings once and, on a mismatch, goes back only to the latest star. For "abcbd" and
// `a*bd` the star first takes nothing, "b" matches and "c" fails against "d"; the star then grows
// to "b" and to "bc", after which "bd" matches to the end.
bool Predicate::matchesLike(const std::string& text, const std::string& pattern)
{
    // The cast matters because `tolower` is undefined for negative values, which bytes above 0x7F
    // are where char is signed.
    auto fold = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    size_t t = 0, p = 0;
    std::optional<size_t> starPattern;
    size_t starText = 0;
    while (t < text.size()) {
        // Tested before the plain comparison, so a star in the pattern is a wildcard even where
        // the text has a star itself.
        if (p < pattern.size() && pattern[p] == '*') {
            starPattern = ++p;
            starText = t;
            continue;
        }
        if (p < pattern.size() && pattern[p] == '?') {
            t += utf8SequenceLength(static_cast<unsigned char>(text[t]));
            ++p;
            continue;
        }
        if (p < pattern.size() && fold(pattern[p]) == fold(text[t])) {
            ++p;
            ++t;
            continue;
        }
        if (!starPattern)
            return false;
        // Let the last star take one more character and try again from there.
        starText += utf8SequenceLength(static_cast<unsigned char>(text[starText]));
        t = starText;
        p = *starPattern;
    }
    // Stars left over may stand for nothing, so "ab" matches `ab**`.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    // A character cut short at the end of the text can push `t` past its size; the equality then
    // fails and the text does not match.
    return p == pattern.size() && t == text.size();
}

// Returns false when the condition cannot be put in SQL for this entity; `sql` and `bindings` may
// then be partly filled and must not be used. Values are pushed in the order of their question
// marks, which positional binding depends on.
bool Predicate::appendSQL(const EntityDescription& entity, std::string& sql, std::vector<Value>& bindings) const
{
    if (m_kind == Kind::And) {
        // An empty And holds for every object; the "1" keeps the SQL complete where a condition is
        // expected.
        if (m_predicates.empty()) {
            sql += "1";
            return true;
        }
        for (size_t index = 0; index < m_predicates.size(); ++index) {
            sql += index ? " AND (" : "(";
            if (!m_predicates[index].appendSQL(entity, sql, bindings))
                return false;
            sql += ")";
        }
        return true;
    }
    auto* attribute = entity.attribute(m_key);
    auto* relationship = entity.relationship(m_key);
    bool isColumn = attribute || (relationship && !relationship->isToMany);
    // Unknown keys and to-many relationships have no column. This test also means that only names
    // from the model enter the SQL text.
    if (!isColumn)
        return false;
    std::string column = SQLiteDatabase::quotedIdentifier(m_key);
    switch (m_kind) {
    case Kind::Equal:
        // A relationship column holds a row key, so null is the only plain value it can be
        // compared with; objects go through EqualObject.
        if (relationship && !m_value.isNull())
            return false;
        // `IS` finds null when null is bound, whereas `=` would match no row then.
        sql += column + " IS ?";
        bindings.push_back(m_value);
        return true;
    case Kind::EqualObject:
        if (!relationship)
            return false;
        if (!m_object) {
            sql += column + " IS NULL";
            return true;
        }
        // An object not yet saved has no row to match; the in-memory check finds it.
        sql += column + " = ?";
        // A key of 0 means that the object has no row yet. `IS` would be wrong here: with a null
        // bound it would match the rows whose relationship is unset.
        bindings.push_back(m_object->primaryKey() ? Value(m_object->primaryKey()) : Value());
        return true;
    case Kind::LessThan:
        if (!attribute)
            return false;
        sql += column + " < ?";
        bindings.push_back(m_value);
        return true;
    case Kind::Like:
        if (!attribute)
            return false;
        sql += column + " LIKE ? ESCAPE '\\'";
        bindings.push_back(Value(sqlLikePattern(*m_value.string())));
        return true;
    case Kind::In:
        if (!attribute)
            return false;
        // No value can be in an empty list, so the condition is false for each row, just as the
        // loop in `evaluate` finds no candidate.
        if (m_values.empty()) {
            sql += "0";
            return true;
        }
        sql += column + " IN (";
        for (size_t index = 0; index < m_values.size(); ++index) {
            sql += index ? ", ?" : "?";
            bindings.push_back(m_values[index]);
        }
        sql += ")";
        return true;
    case Kind::And:
        break;
    }
    return false;
}

bool Predicate::evaluate(const ManagedObject& object) const
{
    switch (m_kind) {
    case Kind::And:
        for (auto& predicate : m_predicates) {
            if (!predicate.evaluate(object))
                return false;
        }
        return true;
    case Kind::EqualObject:
        return object.toOneIs(m_key, m_object.get());
    case Kind::Equal:
        // A relationship equals null when it is unset and never equals another plain value, in
        // line with the refusal in `appendSQL`.
        if (object.entity() && object.entity()->relationship(m_key))
            return m_value.isNull() && object.toOneIs(m_key, nullptr);
        return valuesEqual(object.valueForKey(m_key), m_value);
    case Kind::LessThan: {
        // A null or a value of another kind has no order and so is not less, much as a comparison
        // with null matches no row in SQL.
        auto order = compareValues(object.valueForKey(m_key), m_value);
        return order && *order < 0;
    }
    case Kind::Like: {
        // Kept in a local because `string()` points into it. A value that is not text matches no
        // pattern, not even `*`.
        Value value = object.valueForKey(m_key);
        return value.string() && matchesLike(*value.string(), *m_value.string());
    }
    case Kind::In: {
        Value value = object.valueForKey(m_key);
        for (auto& candidate : m_values) {
            if (valuesEqual(value, candidate))
                return true;
        }
        return false;
    }
    }
    return false;
}

} // namespace platform
