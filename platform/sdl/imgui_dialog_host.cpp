// The dialog host: a template's controls drawn with Dear ImGui in a window of
// their own, at the template's rectangles converted from dialog units.

#include <SDL.h>
#include <SDL_opengl.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl2.h>
#include <backends/imgui_impl_sdl.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/dialog_model.h"
#include "platform/sdl/imgui_dialog_layout.h"
#include "platform/port.h"
#include "platform/sdl/sdl_video.h"

namespace platform::sdl {

namespace {

// A DialogModel drawn with ImGui in its own SDL window. Message boxes and the file chooser use
// that same window.
class ImGuiDialog final : public DialogModel {
public:
    ImGuiDialog(const DialogTemplate& t, SDL_Window* window) : DialogModel(t), window_(window) {}

    void messageBox(const char* text, const char* caption) override
    {
        platform::messageBox(text, caption, MessageIcon::Error, window_);
    }

    bool chooseFile(const OpenFileRequest& request, std::string& path) override;

    // One frame of the dialog; the viewer's actions are queued, not sent, so
    // the procedure never runs in the middle of a frame.
    void drawControls(std::vector<std::pair<int, int>>& clicks, std::vector<std::pair<int, int>>& selections)
    {
        for (ControlState& c : controls()) {
            const DialogControl& d = *c.control;
            const ImVec2 pos = controlPosition(d);
            const ImVec2 size = controlSize(d);
            // Each control gets an ID scope from its state's address, so controls with equal texts
            // do not clash in ImGui.
            ImGui::PushID(&c);
            // Every Push and Begin here is paired after the switch, whatever the kind.
            ImGui::BeginDisabled(!c.enabled);
            ImGui::SetCursorPos(pos);
            switch (d.kind) {
            // Drawn straight onto the draw list. The border starts half a font height down so the
            // label sits on its top edge, and a patch in the window colour hides the line behind
            // the label.
            case ControlKind::GroupBox: {
                ImDrawList* draw = ImGui::GetWindowDrawList();
                const ImVec2 origin = ImGui::GetWindowPos();
                const float half = ImGui::GetFontSize() * 0.5f;
                const ImVec2 a(origin.x + pos.x, origin.y + pos.y + half);
                const ImVec2 b(origin.x + pos.x + size.x, origin.y + pos.y + size.y);
                draw->AddRect(a, b, ImGui::GetColorU32(ImGuiCol_Border));
                const ImVec2 textSize = ImGui::CalcTextSize(c.text.c_str());
                const ImVec2 label(a.x + kGroupLabelInset, origin.y + pos.y);
                draw->AddRectFilled(ImVec2(label.x - 2, label.y), ImVec2(label.x + textSize.x + 2, label.y + textSize.y),
                                    ImGui::GetColorU32(ImGuiCol_WindowBg));
                draw->AddText(label, ImGui::GetColorU32(ImGuiCol_Text), c.text.c_str());
                break;
            }
            // Clipped to the control's text room, so long text does not spill over its neighbours.
            case ControlKind::StaticText: {
                const ImVec2 corner = ImGui::GetCursorScreenPos();
                const ImVec2 room = textRoom(d);
                ImGui::PushClipRect(corner, ImVec2(corner.x + room.x, corner.y + room.y), true);
                ImGui::TextUnformatted(c.text.c_str());
                ImGui::PopClipRect();
                break;
            }
            // ImGui toggles only the local copy. The click is queued, and the model decides the
            // new state.
            case ControlKind::AutoCheckBox: {
                bool checked = c.checked;
                if (ImGui::Checkbox(c.text.c_str(), &checked))
                    clicks.emplace_back(d.id, 0);
                break;
            }
            case ControlKind::PushButton:
            case ControlKind::DefaultPushButton: {
                // The default button is marked by a thicker frame border.
                const bool isDefault = d.kind == ControlKind::DefaultPushButton;
                if (isDefault)
                    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 2.0f);
                if (ImGui::Button(c.text.c_str(), size))
                    clicks.emplace_back(d.id, 0);
                if (isDefault)
                    ImGui::PopStyleVar();
                break;
            }
            case ControlKind::ListBox:
                if (ImGui::BeginListBox("##list", size)) {
                    for (int i = 0; i < static_cast<int>(c.items.size()); ++i) {
                        ImGui::PushID(i);
                        // Only a change is queued; clicking the item already selected sends
                        // nothing.
                        if (ImGui::Selectable(c.items[i].c_str(), c.selection == i) && c.selection != i)
                            selections.emplace_back(d.id, i);
                        ImGui::PopID();
                    }
                    ImGui::EndListBox();
                }
                break;
            }
            ImGui::EndDisabled();
            ImGui::PopID();
        }
    }

private:
    SDL_Window* window_;
};

// Covers the whole display with one undecorated window, so the SDL window serves as the dialog.
void beginFullWindow(const char* name)
{
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin(name, nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus);
}

// Clears to the window background colour, draws the ImGui frame, then swaps. The swap interval of
// 1 set in runDialog paces this to the display refresh.
void renderFrame(SDL_Window* window)
{
    ImGui::Render();
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    glViewport(0, 0, w, h);
    const ImVec4 bg = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
    glClearColor(bg.x, bg.y, bg.z, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
    SDL_GL_SwapWindow(window);
}

// The pointer as the dialog window's own mouse events place it. The SDL
// backend only reads the pointer while the window has the keyboard focus,
// which a click may arrive before (no window manager, or a slow one).
ImVec2 pointer(-FLT_MAX, -FLT_MAX);

// When the pointer leaves the window it is moved off-screen, so nothing stays hovered.
void trackPointer(const SDL_Event& event)
{
    if (event.type == SDL_MOUSEMOTION)
        pointer = ImVec2(float(event.motion.x), float(event.motion.y));
    else if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP)
        pointer = ImVec2(float(event.button.x), float(event.button.y));
    else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_LEAVE)
        pointer = ImVec2(-FLT_MAX, -FLT_MAX);
}

// MousePos is set after the backend's frame setup and before NewFrame, so the tracked pointer
// overrides the backend's reading.
void newFrame()
{
    ImGui_ImplOpenGL2_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::GetIO().MousePos = pointer;
    ImGui::NewFrame();
}

// A small file chooser in the dialog's window: folders and the files that
// match the pattern's extension; double-click or OK picks.
bool ImGuiDialog::chooseFile(const OpenFileRequest& request, std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code error;
    // Errors from the filesystem calls go into error and are not shown.
    fs::path folder = fs::current_path(error);
    // Compared with the lowercased extensions of the entries, so a pattern of "*.txt" matches
    // "A.TXT".
    const std::string extension = fs::path(request.pattern).extension().string();
    std::string chosen;
    for (;;) {
        std::vector<fs::directory_entry> entries;
        for (const auto& entry : fs::directory_iterator(folder, error)) {
            std::string ext = entry.path().extension().string();
            std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
            if (entry.is_directory(error) || ext == extension)
                entries.push_back(entry);
        }
        // directory_entry orders by path, so folders and files are mixed in one sorted list.
        std::sort(entries.begin(), entries.end());
        bool changedFolder = false;
        int result = 0; // 1 picked, -1 cancelled
        // Frames run until a pick, a cancel or a folder change. A folder change rebuilds the
        // listing in the outer loop.
        while (!changedFolder && result == 0) {
            SDL_Event event;
            while (SDL_PollEvent(&event)) {
                ImGui_ImplSDL2_ProcessEvent(&event);
                trackPointer(event);
                if (event.type == SDL_QUIT || (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE) ||
                    (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE))
                    result = -1;
            }
            newFrame();
            beginFullWindow("open");
            ImGui::TextUnformatted(request.filterName);
            ImGui::TextWrapped("%s", folder.string().c_str());
            const ImVec2 avail = ImGui::GetContentRegionAvail();
            if (ImGui::BeginListBox("##files", ImVec2(avail.x, avail.y - 30))) {
                // Selectable reports both clicks of a double click, and only the second, seen by
                // IsMouseDoubleClicked, changes folder.
                if (ImGui::Selectable("..", false, ImGuiSelectableFlags_AllowDoubleClick) && ImGui::IsMouseDoubleClicked(0)) {
                    folder = folder.parent_path();
                    changedFolder = true;
                }
                for (const auto& entry : entries) {
                    const bool dir = entry.is_directory(error);
                    const std::string label = entry.path().filename().string() + (dir ? "/" : "");
                    // A single click chooses a file, and a double click picks it at once.
                    if (ImGui::Selectable(label.c_str(), chosen == entry.path().string(), ImGuiSelectableFlags_AllowDoubleClick)) {
                        if (dir && ImGui::IsMouseDoubleClicked(0)) {
                            folder = entry.path();
                            changedFolder = true;
                        } else if (!dir) {
                            chosen = entry.path().string();
                            if (ImGui::IsMouseDoubleClicked(0))
                                result = 1;
                        }
                    }
                }
                ImGui::EndListBox();
            }
            ImGui::BeginDisabled(chosen.empty());
            if (ImGui::Button("OK", ImVec2(75, 22)))
                result = 1;
            ImGui::EndDisabled();
            ImGui::SameLine();
            if (ImGui::Button("Cancel", ImVec2(75, 22)))
                result = -1;
            ImGui::End();
            renderFrame(window_);
            // About 15 ms between frames.
            SDL_Delay(15);
        }
        // When mustExist is set and the chosen file is missing, the chooser stays open with the
        // same folder and choice.
        if (result == 1 && !chosen.empty() && (!request.mustExist || fs::exists(chosen, error))) {
            path = fs::absolute(chosen, error).string();
            return true;
        }
        if (result == -1)
            return false;
    }
}

// Opens a window sized from the template's dialog units and runs proc until the model has a
// result, which it returns. It returns -1 if the video, window or context setup fails.
int runDialog(const DialogTemplate& t, DialogProc proc)
{
    if (!initVideo(false))
        return -1;
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    // Desktop GL for ImGui's GL 2 renderer, whatever the show's windows asked
    // for before (SDL's own defaults).
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, 0);
    // Version 2.1 suits the ImGui OpenGL 2 backend initialised below.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_Window* window = SDL_CreateWindow(t.caption, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          dialogUnitsToPixelsX(t.width), dialogUnitsToPixelsY(t.height),
                                          SDL_WINDOW_OPENGL);
    if (!window) {
        std::fprintf(stderr, "dialog: %s\n", SDL_GetError());
        return -1;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        std::fprintf(stderr, "dialog: %s\n", SDL_GetError());
        SDL_DestroyWindow(window);
        return -1;
    }
    SDL_GL_MakeCurrent(window, context);
    SDL_GL_SetSwapInterval(1);
    if (t.style & kForeground)
        SDL_RaiseWindow(window);

    IMGUI_CHECKVERSION();
    ImGuiContext* imgui = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // No ini file, so window settings are not saved between runs.
    io.IniFilename = nullptr;
    if (!setUpDialogLook())
        std::fprintf(stderr, "dialog: %s is missing; its texts may not fit\n", kDialogFontPath);
    ImGui_ImplSDL2_InitForOpenGL(window, context);
    ImGui_ImplOpenGL2_Init();

    ImGuiDialog dialog(t, window);
    // InitDialog is sent before any frame, so the first frame draws whatever texts and states proc
    // sets.
    proc(dialog, {DialogMessage::InitDialog, 0, 0});
    // Enter waits while a click is still going through ImGui (pressed and
    // released between two frames), so the click is sent before OK.
    bool ok = false;
    while (!dialog.result()) {
        SDL_Event event;
        bool cancel = false;
        while (SDL_PollEvent(&event)) {
            ImGui_ImplSDL2_ProcessEvent(&event);
            trackPointer(event);
            if (event.type == SDL_QUIT ||
                (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE))
                cancel = true;
            else if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE)
                cancel = true;
            else if (event.type == SDL_KEYDOWN &&
                     (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER))
                ok = true;
        }
        std::vector<std::pair<int, int>> clicks, selections;
        newFrame();
        beginFullWindow("dialog");
        dialog.drawControls(clicks, selections);
        ImGui::End();
        renderFrame(window);

        // Queued actions run after the frame, selections before clicks. Each action checks
        // result() again, because an earlier one may have ended the dialog.
        for (auto [id, index] : selections)
            if (!dialog.result())
                dialog.selectListItem(id, index, proc);
        for (auto [id, unused] : clicks)
            if (!dialog.result())
                dialog.click(id, proc);
        // ok persists across frames while the left button is down: Enter pressed in the middle of
        // a click waits for the release, so the click goes first.
        if (ok && !ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
            ok = false;
            if (!dialog.result())
                dialog.pressOk(proc);
        }
        // Cancel comes last in a frame, after the clicks and OK queued in the same frame.
        if (cancel && !dialog.result())
            dialog.pressCancel(proc);
    }

    // Teardown runs in reverse order of setup: the ImGui backends, the ImGui context, then the GL
    // context and the window.
    ImGui_ImplOpenGL2_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(imgui);
    SDL_GL_MakeCurrent(window, nullptr);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    return *dialog.result();
}

} // namespace

} // namespace platform::sdl

namespace platform::port {

// Forwards to the SDL host and returns the dialog's result, or -1.
int runModalDialog(const DialogTemplate& dialogTemplate, DialogProc proc)
{
    return sdl::runDialog(dialogTemplate, proc);
}

} // namespace platform::port
