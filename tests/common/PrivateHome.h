#pragma once

// Points HOME and the XDG folders at a fresh temporary folder for the life of
// the object and removes the folder afterwards, so that a test or benchmark
// run never touches the user's own folders (the processor writes its "Init"
// preset, settings file and registry stand-in there).

#include <cstdlib>
#include <filesystem>
#include <string>

namespace kestra_test
{
class ScopedPrivateHome
{
public:
    explicit ScopedPrivateHome (const char* prefix = "kestra-test-home")
        : home (makeFolder (prefix))
    {
        setenv ("HOME", home.c_str(), 1);
        setenv ("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
        setenv ("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
        setenv ("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
    }

    ~ScopedPrivateHome()
    {
        std::error_code ignored;
        std::filesystem::remove_all (home, ignored);
    }

    ScopedPrivateHome (const ScopedPrivateHome&) = delete;
    ScopedPrivateHome& operator= (const ScopedPrivateHome&) = delete;

private:
    static std::filesystem::path makeFolder (const char* prefix)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (std::string (prefix) + "-XXXXXX")).string();
        if (mkdtemp (pattern.data()) == nullptr)
            std::abort();
        return pattern;
    }

    const std::filesystem::path home;
};
} // namespace kestra_test
