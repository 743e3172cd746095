#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zorn {

// The status and header fields of an HTTP request or reply. Field names
// compare without regard to letter case, as HTTP has it. Each field is found
// through an index of its name, so that a request of many fields costs time
// in proportion to their count, never to its square.
class Header {
public:
    // 0 while no status was set.
    int GetStatus() const { return m_status; }
    void SetStatus(int status) { m_status = status; }

    bool HasField(const std::string& name) const;
    // The field's value; "" when absent.
    std::string GetField(const std::string& name) const;
    // Replaces the field's value, or adds the field.
    void SetField(const std::string& name, const std::string& value);
    const std::vector<std::pair<std::string, std::string>>& GetFields() const { return m_fields; }

    // Whether two field names are the same name.
    static bool SameName(const std::string& a, const std::string& b);

private:
    // Orders names without regard to letter case. An ordered index, unlike a
    // hashed one, keeps its cost whatever names a client chooses.
    struct NameOrder {
        bool operator()(const std::string& a, const std::string& b) const;
    };

    int m_status = 0;
    std::vector<std::pair<std::string, std::string>> m_fields;
    // Where each name stands in m_fields.
    std::map<std::string, std::size_t, NameOrder> m_positions;
};

}  // namespace zorn
