#pragma once

// The accounts that signed in online on this device, kept for offline sign-in.

#include "Database/BaseDataModel.h"
#include "Database/LoginInfo.h"

#include <optional>
#include <string>

class LoginUserModel : public BaseDataModel {
public:
    bool updateVersion() override;
    bool createLoginUserTable();
    bool alterLoginUserTable();
    // The stored account whose user id matches without regard to case.
    std::shared_ptr<LoginInfo> getUserInfo(const std::optional<std::string>& userId);
    [[nodiscard]] bool saveUserInfo(const std::shared_ptr<LoginInfo>& info);
    // "200" when client id, device id, user id and password all match, else
    // the status of the first check that fails: "210", "201", "202", "206";
    // or kKeyringUnavailable when the password is kept in a keyring that
    // could not be reached or is locked, so it could not be compared.
    std::optional<std::string> checkLocalUserInfo(const std::shared_ptr<LoginInfo>& info);
    // A status of checkLocalUserInfo, and the key of its text.
    static constexpr const char* kKeyringUnavailable = "KEYRINGUNAVAILABLE";
    // Blanks the stored password of the account when it is the one given, so
    // that it opens the account offline no more (a blank one never matches).
    bool forgetRefusedPassword(const std::shared_ptr<LoginInfo>& info);
    bool checkClientId(const std::shared_ptr<LoginInfo>& info);
    bool checkDeviceId(const std::shared_ptr<LoginInfo>& info);
    bool checkUserName(const std::shared_ptr<LoginInfo>& info);
    enum class PasswordCheck { Matches, Differs, KeyringUnavailable };
    PasswordCheck checkPassword(const std::shared_ptr<LoginInfo>& info);
};
