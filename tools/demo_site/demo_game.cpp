// The demo site's stand-in for the game client "system/l2.exe": a small window that says what it
// is, so that Play in the demo starts something a person sees (and a fourth start can be seen
// refused while three run). Its button or the window's close box ends it.

#include <gtk/gtk.h>

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "ZELVORA · Corvel x1 — stand-in game");
    gtk_window_set_default_size(GTK_WINDOW(window), 440, 180);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

    GtkWidget* content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 16);
    gtk_container_set_border_width(GTK_CONTAINER(content), 24);
    gtk_container_add(GTK_CONTAINER(window), content);

    GtkWidget* text = gtk_label_new(nullptr);
    gtk_label_set_markup(GTK_LABEL(text),
                         "<b>This window stands in for the game client.</b>\n\n"
                         "The demo site publishes it as \"system/l2.exe\": the launcher\n"
                         "downloaded it and started it, as it starts the real game.");
    gtk_label_set_justify(GTK_LABEL(text), GTK_JUSTIFY_CENTER);
    gtk_box_pack_start(GTK_BOX(content), text, TRUE, TRUE, 0);

    GtkWidget* close = gtk_button_new_with_mnemonic("_Close");
    g_signal_connect_swapped(close, "clicked", G_CALLBACK(gtk_widget_destroy), window);
    gtk_widget_set_halign(close, GTK_ALIGN_CENTER);
    gtk_box_pack_start(GTK_BOX(content), close, FALSE, FALSE, 0);

    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
