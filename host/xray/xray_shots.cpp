/*
 * Passes each retrace to the recorder and, when the schedule has a picture due, renders the
 * recorder's snapshot once and gives the schedule a callback that writes it as a PNG.
 */
#include "host/xray/xray_shots.h"

#include "host/capture/png_writer.h"
#include "host/process/run.h"
#include "host/xray/render.h"
#include "pc/machine.h"

namespace host::xray {

Shots::Shots(std::vector<ScheduledShot> shots, std::string series_dir, ViewOptions view)
    : schedule_(std::move(shots), std::move(series_dir)), view_(view) {}

void Shots::OnRetrace(pc::Machine& machine) {
  // Comes before the early return, so the recorder also sees retraces without a picture.
  recorder_.OnRetrace(machine);
  const pc::Time now = machine.Now();
  if (!schedule_.Due(now)) return;
  const Picture picture = Render(recorder_.Take(machine), view_);
  schedule_.Take(now, [&picture](const std::string& file) {
    std::string error;
    if (!WritePng(file, picture.width(), picture.height(), picture.pixels().data(), &error)) {
      throw HostStop{1, "vecballs-headless: " + error};
    }
  });
}

}  // namespace host::xray
