#pragma once

#include "platform/values/Value.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

class ManagedObject;
struct EntityDescription;

// The conditions a fetch can ask for. Every value is bound when the condition becomes SQL, and the
// same condition is checked on objects in memory, so unsaved changes are seen by fetches.
class Predicate {
public:
    // key == value (a null value matches an unset attribute).
    static Predicate equal(std::string key, Value);
    // key == object, for a to-one relationship.
    static Predicate equalObject(std::string key, std::shared_ptr<ManagedObject>);
    // key < value, for dates, numbers and texts (texts compare by their bytes).
    static Predicate lessThan(std::string key, Value);
    // key LIKE[c] pattern: "*" stands for any run of characters and "?" for one; case is ignored
    // for ASCII letters; every other character, the SQL wildcards "%" and "_" too, is itself.
    static Predicate like(std::string key, std::string pattern);
    // key IN values.
    static Predicate in(std::string key, std::vector<Value>);
    static Predicate andPredicate(std::vector<Predicate>);

    // The SQL condition for the entity's table; its values are appended to `bindings`. False when
    // a key is not a property of the entity.
    bool appendSQL(const EntityDescription&, std::string& sql, std::vector<Value>& bindings) const;
    bool evaluate(const ManagedObject&) const;

    // "*" and "?" as SQL's "%" and "_", with SQL's own wildcards and the escape character escaped
    // by "\".
    static std::string sqlLikePattern(const std::string& pattern);
    static bool matchesLike(const std::string& text, const std::string& pattern);

private:
    enum class Kind { Equal, EqualObject, LessThan, Like, In, And };
    Predicate(Kind kind, std::string key)
        : m_kind(kind)
        , m_key(std::move(key))
    {
    }
    Kind m_kind;
    std::string m_key;
    Value m_value;
    std::shared_ptr<ManagedObject> m_object;
    std::vector<Value> m_values;
    std::vector<Predicate> m_predicates;
};

struct FetchRequest {
    std::string entityName;
    std::optional<Predicate> predicate;
};

} // namespace platform
