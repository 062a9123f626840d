/*
 * Runs the loopback mail sink as a python3 child process, reads back what it stored, and scopes
 * the mail-account environment variables for one test. The constructor makes a temporary folder.
 * In StartTLS mode it first has openssl write a certificate and key into that folder. It then
 * starts the script with the folder and a mode word and takes the first line the script prints as
 * its port. received() reads the numbered JSON records the script leaves in the folder, and
 * ScopedMailAccount saves and clears every mail variable, points XDG_CONFIG_HOME at an empty
 * folder, sets only non-empty settings and restores everything when destroyed.
 */
#include "support/SmtpSink.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// mkdtemp replaces the trailing XXXXXX in place and creates the folder; an empty string tells the
// caller it failed.
std::string makeFolder(const char* what)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(what) + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        return {};
    return pattern;
}

// Reads the whole file as bytes; a file that cannot be opened yields an empty string.
std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

SmtpSink::SmtpSink(Mode mode, const std::string& bodyReply)
{
    m_folder = makeFolder("corvelle-smtp");
    if (m_folder.empty()) {
        m_error = "no temporary folder";
        return;
    }
    std::vector<std::string> argv { "/usr/bin/python3",
        std::string(CORVELLE_SOURCE_DIR) + "/tests/support/smtp_sink.py", m_folder };
    if (mode == Mode::StartTLS) {
        ChildProcess openssl(
            { "openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
                "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", m_folder + "/key.pem", "-out", certificate() });
        std::string line;
        // Draining the output until it ends waits for openssl to finish before the certificate
        // file is looked for.
        while (openssl.readLine(line, 30)) { }
        openssl.stop();
        if (!std::filesystem::exists(certificate())) {
            m_error = "openssl made no certificate";
            return;
        }
        argv.insert(argv.end(), { "starttls", certificate(), m_folder + "/key.pem" });
    } else if (mode == Mode::RefuseBody) {
        argv.insert(argv.end(), { "refusebody", bodyReply });
    } else {
        argv.push_back(mode == Mode::Refuse ? "refuse" : mode == Mode::StallAfterData ? "stall" : "accept");
    }
    m_server = std::make_unique<ChildProcess>(argv);
    std::string line;
    if (!m_server->started() || !m_server->readLine(line, 30)) {
        m_error = "the mail server (python3 with aiosmtpd) did not start";
        m_server.reset();
        return;
    }
    // atoi gives 0 for a line that is not a number, such as an error message, which leaves
    // running() false and the line quoted in error().
    m_port = std::atoi(line.c_str());
    if (m_port <= 0)
        m_error = "the mail server said \"" + line + "\" instead of its port";
}

SmtpSink::~SmtpSink()
{
    m_server.reset();
    std::error_code ec;
    if (!m_folder.empty())
        std::filesystem::remove_all(m_folder, ec);
}

std::vector<SmtpSink::Received> SmtpSink::received() const
{
    std::vector<Received> out;
    // Records are numbered from 1.json with no gaps; the first record that is missing, does not
    // parse or is not an object ends the list, so a record that does not parse yet cuts it short
    // there.
    for (int n = 1;; ++n) {
        std::string record = m_folder + "/" + std::to_string(n) + ".json";
        if (!std::filesystem::exists(record))
            break;
        // The sink writes its records with the standard library's JSON: the
        // fixture reads them without the application's own codec, so the
        // platform's tests need nothing above the platform.
        const auto v = nlohmann::json::parse(slurp(record), nullptr, false);
        if (v.is_discarded() || !v.is_object())
            break;
        // A missing or non-string field reads as an empty string rather than throwing.
        const auto textOf = [](const nlohmann::json& object, const char* key) {
            const auto it = object.find(key);
            return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
        };
        const auto text = [&](const char* key) { return textOf(v, key); };
        const auto list = [&v](const char* key) {
            const auto it = v.find(key);
            return it != v.end() && it->is_array() ? *it : nlohmann::json::array();
        };
        Received r;
        r.mailFrom = text("mail_from");
        // A non-string recipient keeps its place as an empty string, so positions still match the
        // envelope.
        for (const auto& to : list("rcpt_tos"))
            r.recipients.push_back(to.is_string() ? to.get<std::string>() : std::string());
        r.from = text("from");
        r.to = text("to");
        r.cc = text("cc");
        r.bcc = text("bcc");
        r.subject = text("subject");
        r.body = text("body");
        // Only a boolean true marks TLS; an absent field or any other type reads as false.
        r.overTLS = v.contains("tls") && v["tls"].is_boolean() && v["tls"].get<bool>();
        for (const auto& a : list("attachments")) {
            // Each attachment entry names a file in the folder that holds its raw bytes; a missing
            // file gives empty data.
            std::string bytes = slurp(m_folder + "/" + textOf(a, "file"));
            r.attachments.push_back({ textOf(a, "filename"), textOf(a, "type"), Data(bytes.begin(), bytes.end()) });
        }
        out.push_back(std::move(r));
    }
    return out;
}

namespace {
const char* const kMailVariables[]
    = { "XDG_CONFIG_HOME", "CORVELLE_SMTP_URL", "CORVELLE_SMTP_FROM", "CORVELLE_SMTP_USER", "CORVELLE_SMTP_PASSWORD",
          "CORVELLE_SMTP_STARTTLS", "CORVELLE_SMTP_CAFILE", "CORVELLE_SMTP_TIMEOUT" };
}

ScopedMailAccount::ScopedMailAccount()
{
    // Every variable is saved, absent ones as nullopt, and then cleared, so the user's own mail
    // settings cannot reach the test.
    for (auto* name : kMailVariables) {
        const char* v = std::getenv(name);
        m_saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
        unsetenv(name);
    }
    // If the folder cannot be made, m_config stays empty and set leaves XDG_CONFIG_HOME unset.
    m_config = makeFolder("corvelle-config");
    set("XDG_CONFIG_HOME", m_config);
}

ScopedMailAccount::ScopedMailAccount(const Settings& settings)
    : ScopedMailAccount()
{
    set("CORVELLE_SMTP_URL", settings.url);
    set("CORVELLE_SMTP_FROM", settings.from);
    set("CORVELLE_SMTP_STARTTLS", settings.startTLS);
    set("CORVELLE_SMTP_CAFILE", settings.caFile);
    set("CORVELLE_SMTP_TIMEOUT", settings.timeout);
}

ScopedMailAccount::~ScopedMailAccount()
{
    // Puts each saved value back and unsets the variables that were absent before.
    for (auto& [name, value] : m_saved) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    std::error_code ec;
    if (!m_config.empty())
        std::filesystem::remove_all(m_config, ec);
}

void ScopedMailAccount::set(const std::string& name, const std::string& value)
{
    // An empty value leaves the variable unset, as the default constructor left it.
    if (!value.empty())
        setenv(name.c_str(), value.c_str(), 1);
}
