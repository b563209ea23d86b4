/*
 * Holds the style sheet and the log script as raw string literals, so the browser gets the text
 * between the delimiters exactly, including the line break after the opening one. Both depend on
 * names in the markup: the styles on element classes, the script on the id "log" and its
 * data-after attribute.
 */
#include "web/assets.h"

namespace web {

// The classes "current", "inline" and "link" are written by RenderPage and ActionButton, so
// renaming one here means renaming it there. With border-box, the inputs' width of 100% includes
// their padding and border; without it they would stick out of the fieldset.
const char* const kStyleSheet = R"css(
* { box-sizing: border-box; }
body { margin: 0; font-family: "Noto Sans CJK SC", "WenQuanYi Micro Hei", sans-serif;
       font-size: 16px; color: #222; background: #f4f5f7; }
header { background: #2d5b8c; color: #fff; padding: 8px 12px; display: flex;
         flex-wrap: wrap; align-items: center; gap: 8px 16px; }
header nav { display: flex; flex-wrap: wrap; gap: 4px 14px; align-items: center; }
header a { color: #fff; text-decoration: none; padding: 4px 2px; }
header a.current { border-bottom: 2px solid #fff; }
main { max-width: 760px; margin: 0 auto; padding: 8px 12px 24px; }
h1 { font-size: 1.3em; margin: 12px 0; }
fieldset { border: 1px solid #ccd; border-radius: 6px; margin: 0 0 14px; padding: 8px 12px;
           background: #fff; }
legend { font-weight: bold; padding: 0 4px; }
label { display: block; margin: 8px 0 2px; }
label.check { display: flex; gap: 8px; align-items: center; }
input[type=text], input[type=number], input[type=password], select, textarea {
    width: 100%; font-size: 16px; padding: 6px; border: 1px solid #aab; border-radius: 4px; }
textarea { min-height: 4em; }
button { font-size: 16px; padding: 8px 14px; margin: 6px 6px 0 0; border-radius: 4px;
         border: 1px solid #2d5b8c; background: #2d5b8c; color: #fff; }
button.secondary { background: #fff; color: #2d5b8c; }
button.link { background: none; border: none; color: #fff; padding: 4px 2px; margin: 0;
              text-decoration: underline; }
form.inline { display: inline; }
table { border-collapse: collapse; width: 100%; background: #fff; }
td, th { text-align: left; padding: 6px 8px; border-bottom: 1px solid #e3e5ea;
         vertical-align: top; word-break: break-all; }
th { width: 40%; font-weight: normal; color: #555; }
pre.log { background: #111; color: #ddd; padding: 8px; border-radius: 6px; font-size: 13px;
          white-space: pre-wrap; word-break: break-all; max-height: 60vh; overflow-y: auto; }
.running { color: #1a7f37; font-weight: bold; }
.stopped { color: #b42318; font-weight: bold; }
.message { padding: 8px 12px; border-radius: 6px; margin: 8px 0; }
.message.error { background: #fde8e7; color: #8a1c12; }
.message.ok { background: #e6f4ea; color: #14532d; }
.hint { color: #666; font-size: 0.9em; }
.actions { margin: 10px 0; }
)css";

// Does nothing on a page without a "log" element. Each poll asks for lines after the last number
// seen and schedules the next one two seconds after it has finished, so requests never overlap;
// the catch before the last step keeps polling alive after a failed request. Whether the reader is
// within 40 pixels of the end is measured before lines are added, since adding them moves the end.
// Lines go in as textContent, so markup in them stays text, and the oldest nodes beyond 500 are
// dropped.
const char* const kLiveScript = R"js(
(function () {
  var log = document.getElementById("log");
  if (!log || !window.fetch) { return; }
  var after = Number(log.getAttribute("data-after")) || 0;
  function atBottom() { return log.scrollHeight - log.scrollTop - log.clientHeight < 40; }
  log.scrollTop = log.scrollHeight;
  function poll() {
    fetch("/log/lines?after=" + after, { credentials: "same-origin", cache: "no-store" })
      .then(function (r) { return r.ok ? r.json() : null; })
      .then(function (data) {
        if (data && data.lines.length) {
          var follow = atBottom();
          data.lines.forEach(function (line) {
            var span = document.createElement("span");
            span.textContent = line + "\n";
            log.appendChild(span);
          });
          after = data.last;
          log.setAttribute("data-after", String(after));
          while (log.childNodes.length > 500) { log.removeChild(log.firstChild); }
          if (follow) { log.scrollTop = log.scrollHeight; }
        }
      })
      .catch(function () {})
      .then(function () { setTimeout(poll, 2000); });
  }
  setTimeout(poll, 1000);
})();
)js";

}  // namespace web
