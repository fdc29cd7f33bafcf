// The order of the system calls that replace a ".dat" file, read from an strace log: its new
// content is written on a file of its own directory, that file is synced and renamed onto the
// ".dat", and the directory is synced after the rename. So the disk holds the old file or the
// whole new one even when the power fails, and the ".dat" itself is never written or removed.

#include "crash_fixture.h"
#include "mergator_fixture.h"

#include <cctype>
#include <filesystem>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// One call of the log, its paths made absolute and a call on a descriptor tied to the open
// that gave the descriptor.
struct Call {
    std::string name;
    std::vector<std::string> args;
    long result = -1;
    std::string path, target; // an open's, unlink's or truncate's path; a rename's two
    std::string flags;        // an open's flags
    int openedBy = -1;        // the index of the open of the descriptor the call is on
    std::string line;
};

// The arguments in the parentheses at `open`, split at the commas outside quotes and
// braces; `close` is left at the closing parenthesis.
std::vector<std::string> splitArguments(const std::string& text, size_t open, size_t& close) {
    std::vector<std::string> args{""};
    int depth = 0;
    bool quoted = false;
    size_t i = open + 1;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            if (c == '\\' && i + 1 < text.size())
                args.back() += text[i++];
            else if (c == '"')
                quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == '{' || c == '[' || c == '(') {
            ++depth;
        } else if (c == '}' || c == ']' || (c == ')' && depth > 0)) {
            --depth;
        } else if (c == ')') {
            break;
        } else if (c == ',' && depth == 0) {
            args.emplace_back();
            while (i + 1 < text.size() && text[i + 1] == ' ')
                ++i;
            continue;
        }
        args.back() += c;
    }
    close = i;
    return args;
}

std::string unquote(const std::string& arg) {
    std::string out;
    for (size_t i = 1; i + 1 < arg.size(); ++i)
        out += arg[i] == '\\' ? arg[++i] : arg[i];
    return out;
}

class TraceReader {
  public:
    explicit TraceReader(const std::string& startDir) : m_cwd(startDir) {}

    // The calls of an "strace -f -o" log, the two halves of an interrupted call joined.
    std::vector<Call> read(const std::string& log) {
        std::istringstream lines(log);
        std::string line;
        while (std::getline(lines, line)) {
            size_t space = line.find(' '), start = line.find_first_not_of(' ', space);
            if (start == std::string::npos)
                continue;
            std::string pid = line.substr(0, space);
            std::string text = line.substr(start);
            const std::string pause = " <unfinished ...>";
            if (text.ends_with(pause)) {
                m_unfinished[pid] = text.substr(0, text.size() - pause.size());
                continue;
            }
            if (text.starts_with("<... "))
                text = m_unfinished[pid] + text.substr(text.find("resumed>") + 8);
            size_t open = text.find('(');
            if (open != std::string::npos && !text.starts_with("+++") && !text.starts_with("---"))
                add(text, open);
        }
        return std::move(m_calls);
    }

  private:
    void add(const std::string& text, size_t open) {
        Call call;
        call.line = text;
        call.name = text.substr(0, open);
        size_t close = 0;
        call.args = splitArguments(text, open, close);
        size_t equals = text.find(" = ", close);
        call.result = equals == std::string::npos ? -1 : std::atol(text.c_str() + equals + 3);
        const std::vector<std::string>& a = call.args;
        const std::string& name = call.name;
        if ((name == "open" || name == "creat") && a.size() >= 2) {
            call.path = absolute("AT_FDCWD", a[0]);
            call.flags = name == "creat" ? "O_WRONLY|O_CREAT|O_TRUNC" : a[1];
        } else if ((name == "openat" || name == "openat2") && a.size() >= 3) {
            call.path = absolute(a[0], a[1]);
            call.flags = a[2];
        } else if (name == "rename" && a.size() >= 2) {
            call.path = absolute("AT_FDCWD", a[0]);
            call.target = absolute("AT_FDCWD", a[1]);
        } else if ((name == "renameat" || name == "renameat2") && a.size() >= 4) {
            call.path = absolute(a[0], a[1]);
            call.target = absolute(a[2], a[3]);
        } else if ((name == "unlink" || name == "truncate") && !a.empty()) {
            call.path = absolute("AT_FDCWD", a[0]);
        } else if (name == "unlinkat" && a.size() >= 2) {
            call.path = absolute(a[0], a[1]);
        } else if (name == "chdir" && call.result == 0 && !a.empty()) {
            m_cwd = absolute("AT_FDCWD", a[0]);
        } else if (!a.empty() && !a[0].empty() &&
                   std::isdigit(static_cast<unsigned char>(a[0][0]))) {
            long fd = std::atol(a[0].c_str());
            auto opened = m_openOf.find(fd);
            if (opened != m_openOf.end())
                call.openedBy = opened->second;
            if (name == "close")
                m_openOf.erase(fd);
        }
        if (!call.flags.empty() && call.result >= 0)
            m_openOf[call.result] = static_cast<int>(m_calls.size());
        m_calls.push_back(std::move(call));
    }

    // A path argument made absolute against the working directory or a directory descriptor.
    std::string absolute(const std::string& dirArg, const std::string& pathArg) const {
        fs::path path = unquote(pathArg);
        if (path.is_relative()) {
            auto dir = m_openOf.find(std::atol(dirArg.c_str()));
            bool fromCwd = dirArg == "AT_FDCWD" || dir == m_openOf.end();
            path = (fromCwd ? fs::path(m_cwd) : fs::path(m_calls[dir->second].path)) / path;
        }
        std::string normal = path.lexically_normal().string();
        while (normal.size() > 1 && normal.back() == '/')
            normal.pop_back();
        return normal;
    }

    std::string m_cwd;
    std::vector<Call> m_calls;
    std::map<std::string, std::string> m_unfinished; // by process id
    std::map<long, int> m_openOf;                    // descriptor -> index of its open
};

bool opensForWriting(const Call& call) {
    for (const char* flag : {"O_WRONLY", "O_RDWR", "O_TRUNC", "O_CREAT"})
        if (call.flags.find(flag) != std::string::npos)
            return true;
    return false;
}

bool isSync(const Call& call) {
    return (call.name == "fsync" || call.name == "fdatasync") && call.result == 0;
}

bool isWrite(const Call& call) {
    return call.name.find("write") != std::string::npos && call.result > 0;
}

void expectReplacedSafely(const std::vector<Call>& calls, const std::string& dat, size_t size) {
    SCOPED_TRACE(dat);
    const std::string dir = fs::path(dat).parent_path().string();
    const int count = static_cast<int>(calls.size());
    int renamed = -1;
    for (int i = 0; i < count; ++i) {
        const Call& call = calls[i];
        if (call.target == dat && call.result == 0) {
            EXPECT_EQ(renamed, -1) << "a second rename onto the file: " << call.line;
            renamed = i;
        }
        if (call.path == dat && (opensForWriting(call) || call.name == "truncate"))
            ADD_FAILURE() << "the file itself is written: " << call.line;
        bool takesAway = call.name.starts_with("unlink") || call.name.starts_with("rename");
        if (call.path == dat && takesAway && call.result == 0)
            ADD_FAILURE() << "the file goes missing: " << call.line;
    }
    ASSERT_NE(renamed, -1) << "nothing is renamed onto the file";
    const std::string fresh = calls[renamed].path;
    EXPECT_EQ(fs::path(fresh).parent_path().string(), dir) << calls[renamed].line;

    int opened = -1;
    for (int i = 0; i < renamed; ++i)
        if (calls[i].path == fresh && opensForWriting(calls[i]) && calls[i].result >= 0)
            opened = i;
    ASSERT_NE(opened, -1) << fresh << " is renamed but never opened for writing";
    long written = 0;
    int synced = -1;
    for (int i = opened + 1; i < count; ++i) {
        const Call& call = calls[i];
        if (call.openedBy != opened)
            continue;
        if (isWrite(call)) {
            EXPECT_EQ(synced, -1) << "a write after the sync: " << call.line;
            EXPECT_LT(i, renamed) << "a write after the rename: " << call.line;
            written += call.result;
        } else if (isSync(call) && synced == -1) {
            synced = i;
        }
    }
    EXPECT_EQ(written, static_cast<long>(size)) << "bytes written on " << fresh;
    ASSERT_NE(synced, -1) << fresh << " is never synced";
    EXPECT_LT(synced, renamed) << fresh << " is synced only after its rename";

    bool dirSynced = false;
    for (int i = renamed + 1; i < count && !dirSynced; ++i)
        dirSynced =
            isSync(calls[i]) && calls[i].openedBy >= 0 && calls[calls[i].openedBy].path == dir;
    EXPECT_TRUE(dirSynced) << "the directory is not synced after the rename";
}

TEST_F(MergatorTest, EachFileIsWrittenSyncedAndRenamedBeforeItsDirectoryIsSynced) {
    if (straceProgram().empty())
        GTEST_SKIP() << "strace is not on PATH";
    // 250 entries: the FOLDERLY file is more than one buffer long.
    const DirectoryFiles files = filesFor("PROJECTS", 250, Holder::Both);
    writeBefore(drive, files);
    const std::string log = drive.rootD() + "/strace.log"; // D is not touched by the run
    ProgramResult result =
        runTraced(drive,
                  {"-f", "-s", "16", "-o", log, "-e",
                   "trace=%file,write,writev,pwrite64,pwritev,fsync,fdatasync,close"},
                  {"C:\\PROJECTS"});
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    ASSERT_EQ(readIfThere(drive.path("PROJECTS/quillmar.dat")), files.noteAfter);
    ASSERT_EQ(readIfThere(drive.path("PROJECTS/" + files.folderly)), files.folderlyAfter);

    std::string trace = readHostFile(log);
    std::vector<Call> calls = TraceReader(drive.root()).read(trace);
    expectReplacedSafely(calls, drive.path("PROJECTS/quillmar.dat"), files.noteAfter->size());
    expectReplacedSafely(calls, drive.path("PROJECTS/" + files.folderly),
                         files.folderlyAfter->size());
    if (HasFailure())
        ADD_FAILURE() << "the trace:\n" << trace;
}

// The calls of a run of mergator at the root of C under strace, their paths made absolute.
std::vector<Call> tracedRun(const TempDrive& drive, const std::vector<std::string>& args,
                            const std::string& calls, std::string& trace) {
    const std::string log = drive.rootD() + "/strace.log"; // D is not touched by the run
    ProgramResult result =
        runTraced(drive, {"-f", "-s", "64", "-o", log, "-e", "trace=" + calls}, args);
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    trace = readHostFile(log);
    return TraceReader(drive.root()).read(trace);
}

TEST_F(MergatorTest, ADirectoryInAgreementIsNeitherWrittenNorSynced) {
    if (straceProgram().empty())
        GTEST_SKIP() << "strace is not on PATH";
    for (const char* dir : {"A", "A/B", "C"})
        writeBefore(drive, filesFor(dir, 40, Holder::Both));
    ASSERT_EQ(run({"/S"}).exitCode, 0);
    std::string trace;
    std::vector<Call> calls = tracedRun(
        drive, {"/S"}, "%file,write,writev,pwrite64,pwritev,fsync,fdatasync,sync_file_range,syncfs",
        trace);
    for (const Call& call : calls) {
        bool toTerminal = !call.args.empty() && (call.args[0] == "1" || call.args[0] == "2");
        bool changes = opensForWriting(call) || call.name.starts_with("rename") ||
                       call.name.starts_with("link") || call.name.starts_with("unlink") ||
                       call.name.find("sync") != std::string::npos ||
                       (call.name.find("write") != std::string::npos && !toTerminal);
        if (changes)
            ADD_FAILURE() << "a run over a tree in agreement changes something: " << call.line;
    }
    if (HasFailure())
        ADD_FAILURE() << "the trace:\n" << trace;
}

TEST_F(MergatorTest, AWalkListsEachDirectoryOnceAndLooksAtNoOtherFile) {
    if (straceProgram().empty())
        GTEST_SKIP() << "strace is not on PATH";
    const std::vector<std::string> dirs{"A", "A/B", "A/B/C", "D", "E"};
    for (const std::string& dir : dirs) {
        writeBefore(drive, filesFor(dir, 10, Holder::Both));
        for (int file = 1; file <= 5; ++file)
            drive.writeFile(dir + "/FILE" + std::to_string(file) + ".TXT", "");
    }
    std::string trace;
    std::vector<Call> calls = tracedRun(drive, {"/S"}, "%file,%desc", trace);
    std::map<std::string, int> opened;
    for (const Call& call : calls)
        if (call.flags.find("O_DIRECTORY") != std::string::npos && call.result >= 0)
            ++opened[call.path];
    std::map<std::string, int> once{{drive.root(), 1}};
    for (const std::string& dir : dirs)
        once[drive.path(dir)] = 1;
    EXPECT_EQ(opened, once);
    // The walk takes the type of each entry from the listing: no file but the two of each
    // directory's set is ever named.
    EXPECT_EQ(trace.find("FILE"), std::string::npos) << trace;
}

} // namespace
