// Shows, in a program of its own, what WebKitGTK (2.50 on Debian 12) does with the reply of a
// script message handler, in the process that owns the window: it makes the reply string an
// atom (an entry of WTF's table of unique strings) while its shared script engine holds that
// very string. The engine keeps a table of atoms of its own, and WebKit tears the engine down
// after an idle spell. In the desktop shell test (4 runs in 50 under the sanitizers) the
// window died in that teardown, reading an entry of that table for a freed string. This
// program shows the first half, which is WebKit's alone; it also says whether the page's
// message string was made an atom (seen for some messages in the full program, not here).
//
// The program defines the one WTF function that makes an existing string an atom (the
// executable's definition stands in for the library's, which WebKit reaches through its
// procedure linkage table) and records the length of each string made an atom.
// Build and run: tests/repro/webkit_message_atoms/run.sh
#define _GNU_SOURCE
#include <dlfcn.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { kMessageUnits = 1001, kReplyBytes = 777 };
static int message_made_atom = 0, reply_made_atom = 0;

// WTF::AtomStringImpl::addSlowCase(WTF::StringImpl&): returns its Ref through a hidden first
// argument. A string starts with its reference count and its length (32 bits each).
typedef struct { unsigned reference_count, length; } StringStart;
void *_ZN3WTF14AtomStringImpl11addSlowCaseERNS_10StringImplE(void *result, StringStart *string) {
  static void *(*library)(void *, StringStart *);
  if (!library) library = dlsym(RTLD_NEXT, "_ZN3WTF14AtomStringImpl11addSlowCaseERNS_10StringImplE");
  if (string->length == kMessageUnits) message_made_atom = 1;
  if (string->length == kReplyBytes) reply_made_atom = 1;
  return library(result, string);
}

static gboolean on_message(WebKitUserContentManager *manager, JSCValue *value, WebKitScriptMessageReply *reply,
                           gpointer unused) {
  char *text = jsc_value_to_string(value);
  const gboolean done = strcmp(text, "done") == 0;
  g_free(text);
  if (done) {
    printf("message string made an atom: %s\nreply string made an atom: %s\n", message_made_atom ? "yes" : "no",
           reply_made_atom ? "yes" : "no");
    exit(reply_made_atom ? 0 : 1);
  }
  char answer[kReplyBytes + 1];
  memset(answer, 'a', kReplyBytes);
  answer[kReplyBytes] = 0;
  JSCValue *reply_value = jsc_value_new_string(jsc_value_get_context(value), answer);
  webkit_script_message_reply_return_value(reply, reply_value);
  g_object_unref(reply_value);
  return TRUE;
}

static const char kPage[] =
    "<script>"
    "const post = (text) => window.webkit.messageHandlers.probe.postMessage(text);"
    "post('\\u0436'.repeat(1000) + '!').then(() => post('done'));"
    "</script>";

int main(int argc, char **argv) {
  gtk_init(&argc, &argv);
  WebKitUserContentManager *manager = webkit_user_content_manager_new();
  g_signal_connect(manager, "script-message-with-reply-received::probe", G_CALLBACK(on_message), NULL);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, "probe", NULL);
  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget *view = webkit_web_view_new_with_user_content_manager(manager);
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show_all(window);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), kPage, "https://probe.invalid/");
  gtk_main();
  return 1;
}
