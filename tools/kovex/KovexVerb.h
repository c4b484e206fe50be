// A verb of the kovex tool: it declares its options on its own subcommand
// and hands back what runs it. Verbs use only the library's public operations.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>

// Runs the verb once its command line is parsed; answers the exit status.
using KovexVerbRun = std::function<int()>;

struct KovexVerb {
  const char* name;
  const char* summary;
  // Adds the verb's arguments to its subcommand and answers its runner.
  KovexVerbRun (*attach)(CLI::App& subcommand);
};

KovexVerbRun KovexAttachCheckVerb(CLI::App& subcommand);
KovexVerbRun KovexAttachExportVerb(CLI::App& subcommand);
KovexVerbRun KovexAttachInfoVerb(CLI::App& subcommand);
KovexVerbRun KovexAttachRepVerb(CLI::App& subcommand);
KovexVerbRun KovexAttachRepsVerb(CLI::App& subcommand);
KovexVerbRun KovexAttachShowVerb(CLI::App& subcommand);
KovexVerbRun KovexAttachSessionVerb(CLI::App& subcommand);
KovexVerbRun KovexAttachTreeVerb(CLI::App& subcommand);
KovexVerbRun KovexAttachViewVerb(CLI::App& subcommand);
KovexVerbRun KovexAttachViewsVerb(CLI::App& subcommand);
KovexVerbRun KovexAttachPackVerb(CLI::App& subcommand);

// Accepts a whole number of 1 or more; other values are refused in words
// ("--depth: 0 is not allowed: give a whole number of 1 or more").
const CLI::Validator& KovexAtLeastOne();

// Accepts a finite number above 0; other values are refused in words
// ("--unit-scale: 0 is not allowed: give a number above 0").
const CLI::Validator& KovexAboveZero();
