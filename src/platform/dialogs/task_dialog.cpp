/*
 * Builds a task dialog from GTK parts: an icon beside a column with the bold main instruction, the
 * content text and one flat button per command link, and an optional footer under a separator.
 * Each link button keeps its id as object data and, when clicked, ends the dialog with that id as
 * the response. run_modal_dialog returns that id, and any response that is not a link id becomes
 * kTaskDialogCancelled. Each text is escaped before it enters Pango markup.
 */
#include "platform/dialogs/task_dialog.hpp"

#include "platform/dialogs/modal_dialog.hpp"

#include <gtk/gtk.h>

#include <memory>
#include <string_view>

namespace zelvora {
namespace {

constexpr int kMainIconSize = 48;
// Object-data key under which each link button stores its id, read back by on_link_clicked.
constexpr const char* kLinkIdKey = "zelvora-link-id";

struct GFreeDeleter {
    void operator()(gchar* text) const { g_free(text); }
};

// The length is passed, so the view need not end in a null byte; the GLib string is copied into
// the returned std::string and then freed by the deleter.
std::string escaped(std::string_view text) {
    const std::unique_ptr<gchar, GFreeDeleter> markup(
        g_markup_escape_text(text.data(), static_cast<gssize>(text.size())));
    return markup.get();
}

GtkWidget* wrapped_label(const std::string& markup) {
    GtkWidget* label = gtk_label_new(nullptr);
    gtk_label_set_markup(GTK_LABEL(label), markup.c_str());
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    gtk_label_set_max_width_chars(GTK_LABEL(label), 1);  // wrap at the width the dialog gives
    return label;
}

// The picture at 48 x 48, or null when the bytes do not decode.
GdkPixbuf* icon_from_png(std::span<const std::uint8_t> png) {
    if (png.empty()) return nullptr;
    // The loader is given the PNG type, so bytes of any other format fail rather than being
    // detected as something else.
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (loader == nullptr) return nullptr;
    // The loader scales the picture to 48 x 48 while it decodes.
    gdk_pixbuf_loader_set_size(loader, kMainIconSize, kMainIconSize);
    GdkPixbuf* pixbuf = nullptr;
    const bool written = gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr);
    // Close runs even after a failed write so that the loader finishes; the picture is used only
    // when both steps succeeded.
    if (gdk_pixbuf_loader_close(loader, nullptr) && written) {
        pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
        // The pixbuf belongs to the loader; the extra reference keeps it alive after the loader is
        // released below, and the caller then owns that reference.
        if (pixbuf != nullptr) g_object_ref(pixbuf);
    }
    g_object_unref(loader);
    return pixbuf;
}

GtkWidget* main_icon(std::span<const std::uint8_t> png) {
    if (GdkPixbuf* pixbuf = icon_from_png(png)) {
        GtkWidget* image = gtk_image_new_from_pixbuf(pixbuf);
        // The image takes its own reference to the pixbuf, so the one from icon_from_png is
        // dropped here.
        g_object_unref(pixbuf);
        return image;
    }
    // The themed fallback is pinned to the same 48 pixels as a decoded icon.
    GtkWidget* image = gtk_image_new_from_icon_name("dialog-information", GTK_ICON_SIZE_DIALOG);
    gtk_image_set_pixel_size(GTK_IMAGE(image), kMainIconSize);
    return image;
}

void on_link_clicked(GtkButton* button, gpointer dialog) {
    // The id goes in and out through GINT_TO_POINTER and GPOINTER_TO_INT, so any int value comes
    // back unchanged.
    const int id = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), kLinkIdKey));
    gtk_dialog_response(GTK_DIALOG(dialog), id);
}

// A flat button with the caption in bold and the note under it.
GtkWidget* command_link(const TaskDialogLink& link, GtkWidget* dialog) {
    const std::string_view text = link.text;
    const std::size_t line_end = text.find('\n');
    const std::string_view caption = text.substr(0, line_end);
    // Without a line feed, find returns npos, substr takes the whole text as the caption and the
    // note stays empty; "Install\nInto the chosen folder" gives the caption "Install" and the note
    // "Into the chosen folder".
    const std::string_view note = line_end == std::string_view::npos ? std::string_view{} : text.substr(line_end + 1);

    GtkWidget* lines = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
    gtk_box_pack_start(GTK_BOX(lines), wrapped_label("<b>" + escaped(caption) + "</b>"), FALSE, FALSE, 0);
    // A text that ends in a line feed has an empty note, so no second label is added.
    if (!note.empty()) {
        gtk_box_pack_start(GTK_BOX(lines), wrapped_label("<small>" + escaped(note) + "</small>"), FALSE, FALSE, 0);
    }
    GtkWidget* button = gtk_button_new();
    gtk_button_set_relief(GTK_BUTTON(button), GTK_RELIEF_NONE);
    gtk_container_add(GTK_CONTAINER(button), lines);
    // The widget name comes from the id, so a link with id 7 is named "link-7".
    gtk_widget_set_name(button, ("link-" + std::to_string(link.id)).c_str());
    g_object_set_data(G_OBJECT(button), kLinkIdKey, GINT_TO_POINTER(link.id));
    g_signal_connect(button, "clicked", G_CALLBACK(on_link_clicked), dialog);
    return button;
}

// Dialog units to pixels: four units to the average character width of the dialog's font.
int width_in_pixels(GtkWidget* widget, int dialog_units) {
    // Uses the dialog widget's own Pango context, so the width follows the dialog's font.
    PangoContext* context = gtk_widget_get_pango_context(widget);
    PangoFontMetrics* metrics = pango_context_get_metrics(context, nullptr, nullptr);
    const int char_width = pango_font_metrics_get_approximate_char_width(metrics);
    pango_font_metrics_unref(metrics);
    // Multiplying before dividing keeps precision: an 8-pixel average character and a width of 250
    // units give 250 * 8 / 4 = 500 pixels.
    return dialog_units * PANGO_PIXELS(char_width) / 4;
}

}  // namespace

Result<int> show_task_dialog(const TaskDialogContent& content, const DialogShownHook& on_shown) {
    // gtk_init_check reports a missing display by returning false, which becomes this error.
    if (!gtk_init_check(nullptr, nullptr)) return fail("no display to show the dialog on");

    GtkWidget* dialog = gtk_dialog_new();
    gtk_window_set_title(GTK_WINDOW(dialog), content.title.c_str());
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);

    GtkWidget* area = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
    gtk_container_set_border_width(GTK_CONTAINER(area), 12);
    gtk_box_set_spacing(GTK_BOX(area), 12);

    GtkWidget* body = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    GtkWidget* icon = main_icon(content.icon_png);
    gtk_widget_set_valign(icon, GTK_ALIGN_START);
    gtk_box_pack_start(GTK_BOX(body), icon, FALSE, FALSE, 0);

    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
    // A width of 0 or less leaves the column at its natural width; the height of -1 is left unset.
    if (content.width > 0) gtk_widget_set_size_request(column, width_in_pixels(dialog, content.width), -1);
    gtk_box_pack_start(
        GTK_BOX(column),
        wrapped_label("<span size=\"large\" weight=\"bold\">" + escaped(content.main_instruction) + "</span>"), FALSE,
        FALSE, 0);
    gtk_box_pack_start(GTK_BOX(column), wrapped_label(escaped(content.content)), FALSE, FALSE, 0);
    GtkWidget* default_link = nullptr;
    for (const TaskDialogLink& link : content.links) {
        GtkWidget* button = command_link(link, dialog);
        gtk_box_pack_start(GTK_BOX(column), button, FALSE, FALSE, 0);
        // If several links share the default id, the last one wins; if none matches, no button is
        // made the default.
        if (link.id == content.default_link) default_link = button;
    }
    gtk_box_pack_start(GTK_BOX(body), column, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(area), body, TRUE, TRUE, 0);

    if (!content.footer.empty()) {
        gtk_box_pack_start(GTK_BOX(area), gtk_separator_new(GTK_ORIENTATION_HORIZONTAL), FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(area), wrapped_label("<small>" + escaped(content.footer) + "</small>"), FALSE, FALSE,
                           0);
    }

    gtk_widget_show_all(dialog);
    if (default_link != nullptr) {
        // A widget must be allowed to be the default before it can grab the default.
        gtk_widget_set_can_default(default_link, TRUE);
        gtk_widget_grab_default(default_link);
        gtk_widget_grab_focus(default_link);
    }

    const int response = run_modal_dialog(GTK_DIALOG(dialog), on_shown);

    // Only a response that equals a link's id is returned; every other response, such as closing
    // the window, becomes kTaskDialogCancelled.
    for (const TaskDialogLink& link : content.links) {
        if (response == link.id) return link.id;
    }
    return kTaskDialogCancelled;
}

}  // namespace zelvora
