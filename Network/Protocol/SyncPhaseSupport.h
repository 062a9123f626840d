#pragma once

// What the synchronisation's phases share: the lists the data layer takes,
// and the client's folders of a kind.

#include "Database/ClientFiles.h"
#include "Database/BaseDataModel.h"

#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace SyncPhaseSupport {

// Moves a reply's records into the list the data layer takes: a big table is
// not held twice while it is stored.
template <typename T> OptionalEntityList<T> takeListOf(std::vector<T>& records)
{
    EntityList<T> list;
    list.reserve(records.size());
    for (auto& record : records)
        list.push_back(std::make_shared<T>(std::move(record)));
    std::vector<T>().swap(records);
    return list;
}

bool fileExists(const std::string& path);

// The names in the client's folder of a kind, read in one listing: a run asks
// after every picture of the catalogue, and one listing costs far less than a
// look at each of 200,000 paths. A link is looked at itself (it may point at
// nothing), and a folder that cannot be read whole is asked name by name.
class FolderNames {
public:
    explicit FolderNames(ClientFiles::FileType fileType);
    bool has(const std::string& name) const;

private:
    ClientFiles::FileType m_fileType;
    bool m_listed = false;
    std::unordered_set<std::string> m_names;
    std::unordered_set<std::string> m_links;
};

// Deletes a file of the client's folder of a kind, when its name stays inside
// it; whether it is there is asked of `present` when the folder was listed.
void deleteLocalFile(
    const std::optional<std::string>& name, ClientFiles::FileType fileType, const FolderNames* present = nullptr);

// A wanted file that is missing from the kind's folder; unsafe names are never fetched.
bool isMissing(const std::string& name, const FolderNames& folder);

}  // namespace SyncPhaseSupport
