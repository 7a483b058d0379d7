#pragma once
// qrx on the headless view in a folder, started as the program starts (commands bound,
// start-up run). The headless view renders the whole 80-by-25 screen per event, as the
// terminal view draws into its buffer.

#include <filesystem>

#include "bench/lookup/BenchDatabase.h"
#include "lookup/LookupProgram.h"
#include "lookup/screen/Application.h"
#include "lookup/screen/HeadlessView.h"

namespace lookupbench {

struct Running {
    explicit Running(const std::filesystem::path& folder)
        : in(folder), app(view), program(app, "") {
        lookup::BindCommands(program);
        app.Run(program.frmMain.form);
    }

    // One key handled and painted, then the idle hook the event loop runs before it waits
    // (the tables end their read transactions, so the next key starts new ones).
    void Key(int keyCode) {
        screen::Event e;
        e.keyCode = keyCode;
        app.Dispatch(e);
        view.Render(app);
        program.engine.Idle();
    }

    InFolder in;
    screen::HeadlessView view;
    screen::Application app;
    lookup::LookupProgram program;
};

}  // namespace lookupbench
