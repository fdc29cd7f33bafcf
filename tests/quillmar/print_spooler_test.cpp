// Print through a real print spooler: a CUPS scheduler of the test's own, on a private
// socket, with a queue whose device is a file. Skipped where no scheduler can be run.

#include "quillmar_fixture.h"

#include "outside_programs.h"
#include "run_program.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kScheduler = "/usr/sbin/cupsd";

// Client commands are bounded: a scheduler that stops answering fails the test, never hangs it.
ProgramResult runBounded(const std::string& program, std::vector<std::string> args) {
    // Makes the call "timeout 20 program ...". A command that runs over its 20 seconds is ended
    // with a non-zero exit code, which callers take as a failure. The arguments come by value, so
    // the caller's list stays as it was.
    args.insert(args.begin(), {"20", program});
    return runProgram("/usr/bin/timeout", args, "/");
}

// Owns a temporary directory, the scheduler process and the CUPS_SERVER variable. start() may give
// up at several points and returns the reason as text; the destructor copes with however far it
// came, so a test can skip or fail at any line and leave nothing running.
class Scheduler {
  public:
    // Empty when it runs; otherwise why it could not be started.
    std::string start() {
        // Checked before anything is created, so a machine without CUPS is skipped with no
        // directory to remove.
        for (const char* needed : {kScheduler, "/usr/bin/lp", "/usr/sbin/lpadmin",
                                   "/usr/bin/lpstat", "/usr/bin/timeout"})
            if (access(needed, X_OK) != 0)
                return std::string(needed) + " is not installed";
        // mkdtemp writes the final name over the X's, so this has to be an array and not a pointer
        // to a literal.
        char pattern[] = "/tmp/qm-cups-XXXXXX";
        m_dir = mkdtemp(pattern);
        // The filter runs as the scheduler's unprivileged user: it must reach its directory.
        fs::permissions(m_dir, fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
        // bin/filter is a real directory, made here to stand in for the installed one that the
        // links below leave out.
        for (const char* sub : {"conf", "spool", "cache", "state", "log", "out", "bin/filter"})
            fs::create_directories(m_dir + "/" + sub);
        // The filter writes the title here as another user, so the directory must be open to it.
        fs::permissions(m_dir + "/out", fs::perms::all);
        // The scheduler's programs, with a filter that passes a PDF through unchanged and
        // keeps the job's title (its third argument).
        for (const auto& entry : fs::directory_iterator("/usr/lib/cups"))
            if (entry.path().filename() != "filter")
                fs::create_symlink(entry.path(),
                                   m_dir + "/bin/" + entry.path().filename().string());
        // A CUPS filter gets the file to print as its sixth argument, or the data on standard
        // input when there is none; the script takes either. printf adds no newline, so the title
        // can be compared exactly.
        writeHostFile(m_dir + "/bin/filter/passthrough",
                      "#!/bin/sh\nprintf '%s' \"$3\" > \"" + m_dir +
                          "/out/title\"\nexec cat \"${6:-/dev/stdin}\"\n");
        // The shell has to read the script as well as run it, so the scheduler's user needs both
        // permissions.
        fs::permissions(m_dir + "/bin/filter/passthrough",
                        fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
        m_socket = m_dir + "/cups.sock";
        // The scheduler listens on the private socket alone, and asks for no password when lpadmin
        // adds the queue.
        writeHostFile(m_dir + "/conf/cupsd.conf",
                      "Listen " + m_socket +
                          "\nBrowsing Off\nWebInterface No\nDefaultAuthType None\n"
                          "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n");
        writeHostFile(m_dir + "/conf/cups-files.conf",
                      "ServerRoot " + m_dir + "/conf\nServerBin " + m_dir + "/bin\nRequestRoot " +
                          m_dir + "/spool\nTempDir " + m_dir + "/spool\nCacheDir " + m_dir +
                          "/cache\nStateDir " + m_dir + "/state\nErrorLog " + m_dir +
                          "/log/error_log\nAccessLog " + m_dir + "/log/access_log\nPageLog " +
                          m_dir + "/log/page_log\nPrintcap " + m_dir +
                          "/state/printcap\nFileDevice Yes\n");
        // The cupsFilter line sends a PDF straight to passthrough at cost 0, so what comes out is
        // the PDF that was printed.
        writeHostFile(
            m_dir + "/file.ppd",
            "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
            "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n"
            "*PCFileName: \"QMFILE.PPD\"\n*Manufacturer: \"Quillmar\"\n"
            "*Product: \"(PDF file)\"\n*ModelName: \"PDF file\"\n"
            "*ShortNickName: \"PDF file\"\n*NickName: \"PDF file\"\n"
            "*PSVersion: \"(3010.000) 0\"\n*cupsFilter: \"application/pdf 0 passthrough\"\n");
        // Set in this process, so the programs it starts later, lp and lpadmin among them, talk to
        // this scheduler and not to the machine's own.
        setenv("CUPS_SERVER", m_socket.c_str(), 1);

        m_pid = fork();
        if (m_pid == 0) {
            int log = open((m_dir + "/log/stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int null = open("/dev/null", O_RDONLY);
            dup2(null, 0);
            dup2(log, 1);
            dup2(log, 2);
            std::string conf = m_dir + "/conf/cupsd.conf", files = m_dir + "/conf/cups-files.conf";
            // With -f the scheduler stays in the foreground, so m_pid remains the process to watch
            // and to stop. Otherwise it would go on in a process of its own.
            execl(kScheduler, kScheduler, "-f", "-c", conf.c_str(), "-s", files.c_str(), nullptr);
            // Reached only if execl fails. _exit leaves without running the test program's exit
            // handlers or flushing its buffers a second time.
            _exit(127);
        }
        if (m_pid < 0)
            return "fork failed";
        for (int i = 0; i < 100; ++i) {
            // The socket may exist before the scheduler answers, so lpstat has to succeed as well.
            if (fs::exists(m_socket) && runBounded("/usr/bin/lpstat", {"-r"}).exitCode == 0)
                return "";
            int status;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                // The process has been reaped and its number may be given to another, so the
                // destructor must not signal it.
                m_pid = -1;
                return "the scheduler ended at once: " + readHostFile(m_dir + "/log/stdout") +
                       readHostFile(m_dir + "/log/error_log");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return "the scheduler did not answer within 10 seconds";
    }

    // Stops the scheduler before its directory is removed, since it would go on writing there. It
    // has 50 waits of 100 ms, about five seconds, to end after SIGTERM; then SIGKILL, which cannot
    // be ignored, makes the blocking wait certain to return.
    ~Scheduler() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            int status;
            bool ended = false;
            for (int i = 0; i < 50 && !ended; ++i) {
                ended = waitpid(m_pid, &status, WNOHANG) == m_pid;
                if (!ended)
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            if (!ended) {
                kill(m_pid, SIGKILL);
                waitpid(m_pid, &status, 0);
            }
        }
        unsetenv("CUPS_SERVER");
        // With an error code remove_all reports a failure instead of throwing, which a destructor
        // must not do.
        std::error_code ignored;
        if (!m_dir.empty())
            fs::remove_all(m_dir, ignored);
    }

    const std::string& dir() const { return m_dir; }

  private:
    std::string m_dir, m_socket;
    pid_t m_pid = -1;
};

TEST_F(QuillmarTest, PrintsThroughTheSpoolerUnderTheJobName) {
    Scheduler scheduler;
    std::string why = scheduler.start();
    if (!why.empty())
        GTEST_SKIP() << "no print scheduler could be run here: " << why;
    std::string output = scheduler.dir() + "/out/job.pdf";
    // -E makes the queue take jobs and print them; without it the job would not reach the file.
    ProgramResult added =
        runBounded("/usr/sbin/lpadmin", {"-p", "NotesQueue", "-E", "-v", "file://" + output, "-P",
                                         scheduler.dir() + "/file.ppd"});
    ASSERT_EQ(added.exitCode, 0) << added.err;

    // The first field of Device is the printer's name and must match the queue just added.
    writeHostFile(drive.configHome() + "/quillmar/win.ini",
                  "[drives]\nC=" + drive.root() + "\n[windows]\nDevice=NotesQueue,PDF,LPT1:\n");
    drive.restart();
    drive.writeFile("WORK/a.txt", "x");
    drive.writeFile("WORK/QUILLMAR.DAT", notePair("a.txt", "sent to the spooler"));
    start("C:\\WORK");
    screen->key('P', drv::ModAlt);
    idle();
    EXPECT_EQ(screenDump().find("cannot print"), std::string::npos) << screenDump();
    // The job's number is not known beforehand, so the text is matched only up to the dash before
    // it.
    EXPECT_NE(screenDump().find("Sent to printer NotesQueue: request id is NotesQueue-"),
              std::string::npos)
        << screenDump();

    std::vector<std::string> pages;
    // Printing goes on after lp has returned, so the output is awaited for about 20 seconds. A
    // file that yields no pages yet is simply read again.
    for (int i = 0; i < 200 && pages.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (fs::exists(output))
            pages = pdfPages(output);
    }
    ASSERT_EQ(pages.size(), 1u) << readHostFile(scheduler.dir() + "/log/error_log");
    EXPECT_NE(pages[0].find("Directory C:\\WORK"), std::string::npos) << pages[0];
    EXPECT_NE(pages[0].find("sent to the spooler"), std::string::npos) << pages[0];
    // The title the filter was given, which shows the job name went all the way through the
    // spooler.
    EXPECT_EQ(readHostFile(scheduler.dir() + "/out/title"), "Quillmar");
}

} // namespace
