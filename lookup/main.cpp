// qrx: the zip code lookup program on the terminal.

#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/Options.h"
#include "base/ProgramFolder.h"
#include "base/SafeText.h"
#include "lookup/FirstRunHint.h"
#include "lookup/LookupProgram.h"
#include "lookup/Startup.h"
#include "lookup/screen/Application.h"
#include "lookup/screen/TerminalView.h"

namespace {

// Only words starting with "--" are options: any other word is the command line, which the
// DEVELOP rule reads. A word that holds DEVELOP, in any case, is the command line whatever
// it starts with ("--develop" too): the rule finds the word anywhere.
bool InCommandLine(std::string_view word) {
    return lookup::HoldsDevelop(word) || !word.starts_with("--");
}

const base::Usage kUsage{
    "qrx",
    {{"WORD", base::Operand::Count::AnyNumber}},
    {},
    "The zip code lookup program. It works on QRX.DBZ (the zip code table, built by qrxgen),\n"
    "Tax.Dbz (user field and notes), MEMO.Dbz (memos) and QRX.LBL (the user field's caption)\n"
    "in the current directory; Tax.Dbz, MEMO.Dbz and QRX.LBL are created when missing.\n"
    "The WORDs are the command line: with the word DEVELOP anywhere on it, in any case, the\n"
    "zip code table is read from QRX/QRX.DBZ instead.\n",
    "Exit status: 0 after Quit; 1 when QRX.DBZ is missing, an error ended the program, or the\n"
    "command line holds an option qrx does not know (a usage error).\n",
    InCommandLine};

// Runs the program on the terminal until Quit. The terminal is restored when this returns or
// throws; lines the program printed into its never-shown main window are handed back in
// `afterwards` so they can be read once the terminal is back.
int RunOnTerminal(const std::string& commandLine, std::vector<std::string>& afterwards) {
    screen::TerminalView view;
    screen::Application app(view);
    lookup::LookupProgram program(app, commandLine);
    lookup::BindCommands(program);
    app.Run(program.frmMain.form);
    if (program.exitStatus != 0) afterwards = program.frmMain.form.PrintedLines();
    return program.exitStatus;
}

}  // namespace

int main(int argc, char** argv) {
    int exitStatus = 0;
    const auto arguments = base::ReadArguments(argc, argv, kUsage, exitStatus);
    if (!arguments) return exitStatus;
    std::string commandLine;
    for (const std::string& word : arguments->operands)
        commandLine += (commandLine.empty() ? "" : " ") + word;

    // The one place where an error ends the program: the view is gone (terminal restored)
    // before the message is written.
    try {
        std::vector<std::string> afterwards;
        int status = RunOnTerminal(commandLine, afterwards);
        for (const auto& line : afterwards) std::cout << base::SafeText(line) << '\n';
        if (status != 0 && !afterwards.empty()) {
            // Start-up ended the program on a missing zip code database, whose path is the
            // line shown: say how to make it, from the data installed with the programs.
            std::cout.flush();
            std::cerr << base::SafeText(lookup::FirstRunHint(afterwards.front(),
                                                             base::InstalledDataFolder(),
                                                             base::ProgramFolder()))
                      << '\n';
        }
        return status;
    } catch (const std::exception& e) {
        // A message can carry text from the files (a table's column names, say).
        std::cout.flush();
        std::cerr << base::SafeText(e.what()) << '\n';
        return 1;
    }
}
