#pragma once

// The six sections of the workbench: the overview of modules and the disk, memory, protection, network and
// maker sections. Each is built from the panel's state and tells the panel what the user asked through the
// given actions; none holds state.

#include "domain/technical_machine_report.h"
#include "domain/technician_toolkit_report.h"
#include "features/technical_centre/technical_texts.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace vyn {

// What the sections read of the panel and how they reach it.
struct WorkbenchSectionContext {
    const TechnicianToolkitReport *report = nullptr;
    const TechnicalMachineReport *machineReport = nullptr;
    std::optional<QString> runningKey;
    const WorkbenchResults *results = nullptr;
    std::function<void(int section)> selectSection;
    std::function<void()> openStress;
    std::function<void(const QString &key)> runTest;
    std::function<void(const OfficialDiagnosticOption &)> openOfficial;
    std::function<void()> openMemoryDiagnostic;
    std::function<void()> relaunch;
};

enum class WorkbenchSection { overview, disks, memory, security, network, manufacturer };

QWidget *buildWorkbenchSection(WorkbenchSection section, const WorkbenchSectionContext &context);

} // namespace vyn
