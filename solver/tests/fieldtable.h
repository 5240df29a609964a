#pragma once
// Tables of record fields with the values they must hold, for checking defaults: each row
// names a field, reads it, knows a value that differs from any default (to dirty a record
// before a reset) and holds the expected value.

#include "ostrel005_64/cube.h"
#include "ostrel005_64/vect.h"

#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace fieldtable {

using Value = std::variant<bool, int, double, QString, std::string, kavoro::DVect, kavoro::DCube>;

// The value as text, for failure messages.
inline std::string describe(const Value& v) {
    std::ostringstream os;
    os.precision(17);
    std::visit(
        [&os](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, QString>)
                os << '"' << x.toStdString() << '"';
            else if constexpr (std::is_same_v<T, std::string>)
                os << '"' << x << '"';
            else if constexpr (std::is_same_v<T, kavoro::DVect>)
                os << '(' << x.x() << ", " << x.y() << ", " << x.z() << ')';
            else if constexpr (std::is_same_v<T, kavoro::DCube>)
                os << '[' << x[0] << ' ' << x[1] << ' ' << x[2] << ' ' << x[3] << ' ' << x[4] << ' ' << x[5] << ']';
            else
                os << x;
        },
        v);
    return os.str();
}

template <typename R>
struct Row {
    std::string name;
    std::function<Value(R&)> get;
    std::function<void(R&)> dirty;  // sets a value that no default has
    Value expected;
};

// A row for the field that access(record) refers to.  Enumerations are compared as ints.
template <typename R, typename Access, typename E>
Row<R> row(const char* name, Access access, E expected) {
    using T = std::remove_reference_t<decltype(access(std::declval<R&>()))>;
    Row<R> r;
    r.name = name;
    if constexpr (std::is_enum_v<T>) {
        r.get = [access](R& rec) { return Value(static_cast<int>(access(rec))); };
        r.dirty = [access](R& rec) { access(rec) = static_cast<T>(static_cast<int>(access(rec)) + 1); };
        r.expected = Value(static_cast<int>(expected));
    } else {
        r.get = [access](R& rec) { return Value(access(rec)); };
        r.dirty = [access](R& rec) {
            T& f = access(rec);
            if constexpr (std::is_same_v<T, bool>)
                f = !f;
            else if constexpr (std::is_same_v<T, int> || std::is_same_v<T, double>)
                f = f * 2 + 7;  // differs from f also where 7 is below its precision
            else if constexpr (std::is_same_v<T, QString>)
                f += QStringLiteral("-changed");
            else if constexpr (std::is_same_v<T, std::string>)
                f += "-changed";
            else if constexpr (std::is_same_v<T, kavoro::DVect>)
                f += kavoro::DVect(1.0, 2.0, 3.0);
            else
                f.expandToInclude(kavoro::DVect(1.0, 2.0, 3.0));
        };
        r.expected = Value(T(expected));
    }
    return r;
}

// Checks every row against the record; context names the record's state in messages.
template <typename R>
void expectRows(R& record, const std::vector<Row<R>>& rows, const std::string& context) {
    for (const Row<R>& r : rows) {
        const Value actual = r.get(record);
        EXPECT_TRUE(actual == r.expected)
            << context << ": " << r.name << " is " << describe(actual) << ", expected " << describe(r.expected);
    }
}

} // namespace fieldtable

// FIELD(Record, path, expected): a row for record.path.
#define FIELD(R, path, expected) \
    ::fieldtable::row<R>(#path, [](R& rec) -> auto& { return rec.path; }, expected)
