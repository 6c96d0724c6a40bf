// The calls of classic_calls.c through the README's JNA declarations (Quorixc.java, taken from the
// README by run_bindings.sh), printed in the same lines: any difference from the C program's output
// is a declaration that reads or passes something wrongly.
//
// usage: java ClassicCalls FOLDER
import com.sun.jna.ptr.ShortByReference;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Paths;

public final class ClassicCalls {
  private static final int TEMPLATE_SIZE = 825;
  private static final int FP_CODE_MAX_SIZE = 65529;

  private static final class Print {
    int width;
    int height;
    byte[] pixels;
  }

  // Binary PGM: "P5", width, height and maximum as text (with # comments), one whitespace, pixels.
  private static final class PgmReader {
    private final byte[] bytes;
    private int at = 2;

    PgmReader(byte[] bytes) {
      this.bytes = bytes;
    }

    int number() {
      while (at < bytes.length) {
        if (bytes[at] == '#') {
          while (at < bytes.length && bytes[at] != '\n') ++at;
        } else if (Character.isWhitespace(bytes[at])) {
          ++at;
        } else {
          break;
        }
      }
      int value = 0;
      if (at >= bytes.length || bytes[at] < '0' || bytes[at] > '9') throw new IllegalArgumentException("not a number");
      while (at < bytes.length && bytes[at] >= '0' && bytes[at] <= '9') value = value * 10 + (bytes[at++] - '0');
      return value;
    }
  }

  private static Print readPrint(String folder, String name) throws IOException {
    byte[] bytes = Files.readAllBytes(Paths.get(folder, name + ".pgm"));
    if (bytes.length < 2 || bytes[0] != 'P' || bytes[1] != '5') throw new IOException(name + ": not a binary PGM");
    PgmReader reader = new PgmReader(bytes);
    Print print = new Print();
    print.width = reader.number();
    print.height = reader.number();
    if (reader.number() != 255) throw new IOException(name + ": not 8-bit");
    int start = reader.at + 1;
    print.pixels = java.util.Arrays.copyOfRange(bytes, start, start + print.width * print.height);
    return print;
  }

  // FNV-1a, 64 bits, as in classic_calls.c.
  private static String hash(byte[] bytes, int length) {
    long hash = 0xcbf29ce484222325L;
    for (int i = 0; i < length; ++i) {
      hash ^= bytes[i] & 0xff;
      hash *= 0x100000001b3L;
    }
    return Long.toHexString(hash);
  }

  public static void main(String[] arguments) throws IOException {
    String folder = arguments[0];
    Quorixc q = Quorixc.INSTANCE;
    System.out.println("version " + q.VersionQuorix().getString(0));
    System.out.println("init " + q.InitQuorix((short) 2));

    String[] enrollment = {"101_1", "101_2", "101_3", "101_4", "101_5", "101_6", "101_7", "101_8"};
    byte[] template = new byte[TEMPLATE_SIZE];
    ShortByReference counter = new ShortByReference((short) 0);
    for (String name : enrollment) {
      Print print = readPrint(folder, name);
      short result = q.CreateTemplate(print.pixels, print.width, print.height, template, counter);
      System.out.println("enroll " + name + " " + result + " " + counter.getValue());
      if (result != 0) break;
    }
    System.out.println("template " + q.GetLengthTemplate(template) + " " + q.GetQualityTemplate(template) + " "
                       + hash(template, template.length));

    String[] probes = {"101_7", "101_8", "102_1", "103_1"};
    byte[] code = new byte[FP_CODE_MAX_SIZE];
    for (String name : probes) {
      Print print = readPrint(folder, name);
      short length = q.CreateFPCode(print.pixels, print.width, print.height, code);
      System.out.println("code " + name + " " + length + " " + hash(code, Math.max(length, 0)));
      System.out.println("verify " + name + " " + q.Verify(print.pixels, print.width, print.height, template));
      System.out.println("verify-code " + name + " " + q.VerifyFPCode(code, print.width, print.height, template));
      short init = q.IdentifyInit(print.pixels, print.width, print.height);
      System.out.println("identify " + name + " " + init + " " + q.IdentifyFind(template));
    }

    template[100] ^= (byte) 0xff;
    System.out.println("damaged-crc " + q.GetLengthTemplate(template) + " " + q.IdentifyFind(template));
    template[100] ^= (byte) 0xff;
    template[4] ^= (byte) 0xff;
    System.out.println("damaged-kind " + q.GetLengthTemplate(template) + " " + q.IdentifyFind(template));
  }
}
