#include "Network/Protocol/TableReplyText.h"

#include "JSON/QDJsonParser.h"

#include <algorithm>

namespace TableReplyText {

namespace {

    // The values the plain form allows as members and elements.
    bool isPlain(const Value& value) { return value.isString() || value.isDictionary() || value.isArray(); }

    // The content's first `tables` arrays are read element by element; its
    // later elements whole.
    class ContentReader : public QDJsonParser::ArrayReader {
    public:
        ContentReader(size_t tables, const Sink& element, const Sink& extra)
            : m_tables(tables)
            , m_element(element)
            , m_extra(extra)
            , m_noTable(tables, false)
        {
        }

        const std::optional<std::vector<bool>>& held() const { return m_held; }

        bool readsElementwise(size_t index) override { return index < m_tables; }

        bool element(size_t index, const Value& value) override
        {
            if (!isPlain(value))
                return false;
            m_element(index, value);
            return true;
        }

        bool whole(size_t index, const Value& value) override
        {
            // A table's place that holds no array is no table, whatever it holds.
            if (index < m_tables) {
                m_noTable[index] = true;
                return true;
            }
            if (!isPlain(value))
                return false;
            m_extra(index, value);
            return true;
        }

        void ended(size_t count) override
        {
            std::vector<bool> tables(std::min(count, m_tables));
            for (size_t index = 0; index < tables.size(); ++index)
                tables[index] = !m_noTable[index];
            m_held = std::move(tables);
        }

    private:
        const size_t m_tables;
        const Sink& m_element;
        const Sink& m_extra;
        std::vector<bool> m_noTable;  // the table places read whole
        std::optional<std::vector<bool>> m_held;
    };

}  // namespace

std::optional<Read> read(std::string_view text, size_t tables, const Sink& element, const Sink& extra)
{
    ContentReader reader(tables, element, extra);
    QDJsonParser parser;
    std::optional<Value> object = parser.objectReadingArray(text, "content", reader);
    if (!object)
        return std::nullopt;
    for (const auto& [key, value] : object->dictionaryValue()) {
        if (!isPlain(value))
            return std::nullopt;
    }
    Read out;
    // A content that is not an array stays among the members: it has no tables.
    object->remove("content");
    out.head = std::move(*object);
    out.tables = reader.held();
    return out;
}

}  // namespace TableReplyText
