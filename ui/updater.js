// Interim page logic: shows the game folder that the native side reports.
const bridge = globalThis.__ZELVORA__;
const path = document.getElementById("path");
const message = document.getElementById("message");

function showMessage(text) {
  message.textContent = text;
  message.hidden = false;
}

if (bridge && typeof bridge.invoke === "function") {
  try {
    const folder = await bridge.invoke("game_folder", {});
    path.textContent = folder;
    path.title = folder;
  } catch (error) {
    // The bridge rejects with the error text itself.
    showMessage(String(error));
  }
} else {
  showMessage("Перегляд без лаунчера: команди недоступні.");
}
