// Everything a host application uses of the line's two libraries, in one
// include: the method and its components (velmaris_method) with their
// opt-in validation, and the host services they are built on
// (velmaris_host): persistence and method files,
// the framework's class registry, module chain and exception family, the
// report and export sinks, the configuration functions with their backends,
// number formatting and run-time loading of a library.
//
// Each header named here states its own contract and thread-safety; none of
// the classes is thread-safe, and a host drives them from one thread.
// Win32Registry is declared on every platform but exists only in the
// Windows build.
#ifndef VELMARIS_VELMARIS_H_
#define VELMARIS_VELMARIS_H_

// Host services.
#include "host/runtime/export.h"
#include "host/report/export_record.h"
#include "host/persistence/field_unit.h"
#include "host/persistence/leftover_files.h"
#include "host/persistence/method_file_lock.h"
#include "host/persistence/pending_names.h"
#include "host/persistence/file_io.h"
#include "host/configuration/configuration_values.h"
#include "host/configuration/file_registry.h"
#include "host/report/format.h"
#include "host/runtime/framework.h"
#include "host/runtime/framework_exception.h"
#include "host/configuration/memory_registry.h"
#include "host/persistence/persist_error.h"
#include "host/persistence/persist_types.h"
#include "host/persistence/persistent_field.h"
#include "host/persistence/persistent_object.h"
#include "host/persistence/routine_items.h"
#include "host/configuration/registry.h"
#include "host/configuration/registry_backend.h"
#include "host/report/report_printer.h"
#include "host/persistence/secure_archive.h"
#include "host/persistence/secure_file.h"
#include "host/persistence/stored_values.h"
#include "host/runtime/shared_library.h"
#include "host/text/cp1252.h"
#include "host/text/value_text.h"
#include "host/report/text_export_record.h"
#include "host/report/text_report_printer.h"
#include "host/configuration/whole_line_default.h"
#include "host/configuration/win32_registry.h"

// The method and its components.
#include "detector/uv_detector_method.h"
#include "method/lc_method.h"
#include "method/method_file_edit.h"
#include "method/velmaris_method.h"
// Opt-in: validation of a method against the instrument's limits.
#include "method/method_validator.h"
#include "method/validation_finding.h"
#include "method/validation_limits.h"
#include "method/validation_rule.h"
#include "pump/external_event.h"
#include "pump/gradient.h"
#include "pump/gradient_course.h"
#include "pump/gradient_entry.h"
#include "pump/gradient_table.h"
#include "pump/gradient_table_reader.h"
#include "pump/gradient_table_writer.h"
#include "pump/initial_conditions.h"
#include "pump/initial_events.h"
#include "pump/share_rounding.h"
#include "sampler/autosampler_initial_cons.h"
#include "sampler/autosampler_method_config.h"

#endif  // VELMARIS_VELMARIS_H_
