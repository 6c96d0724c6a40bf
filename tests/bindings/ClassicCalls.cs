// The calls of classic_calls.c through the README's P/Invoke declarations (Quorixc.cs, taken from
// the README by run_bindings.sh), printed in the same lines: any difference from the C program's
// output is a declaration that reads or passes something wrongly.
//
// usage: mono ClassicCalls.exe FOLDER
using System;
using System.IO;

static class ClassicCalls {
  const int TemplateSize = 825;
  const int FpCodeMaxSize = 65529;

  sealed class Print {
    public int Width;
    public int Height;
    public byte[] Pixels;
  }

  // Binary PGM: "P5", width, height and maximum as text (with # comments), one whitespace, pixels.
  static int ReadNumber(byte[] bytes, ref int at) {
    while (at < bytes.Length) {
      if (bytes[at] == '#') {
        while (at < bytes.Length && bytes[at] != '\n') ++at;
      } else if (char.IsWhiteSpace((char)bytes[at])) {
        ++at;
      } else {
        break;
      }
    }
    if (at >= bytes.Length || bytes[at] < '0' || bytes[at] > '9') throw new InvalidDataException("not a number");
    int value = 0;
    while (at < bytes.Length && bytes[at] >= '0' && bytes[at] <= '9') value = value * 10 + (bytes[at++] - '0');
    return value;
  }

  static Print ReadPrint(string folder, string name) {
    byte[] bytes = File.ReadAllBytes(Path.Combine(folder, name + ".pgm"));
    if (bytes.Length < 2 || bytes[0] != 'P' || bytes[1] != '5') throw new InvalidDataException(name + ": not a binary PGM");
    int at = 2;
    var print = new Print();
    print.Width = ReadNumber(bytes, ref at);
    print.Height = ReadNumber(bytes, ref at);
    if (ReadNumber(bytes, ref at) != 255) throw new InvalidDataException(name + ": not 8-bit");
    print.Pixels = new byte[print.Width * print.Height];
    Array.Copy(bytes, at + 1, print.Pixels, 0, print.Pixels.Length);
    return print;
  }

  // FNV-1a, 64 bits, as in classic_calls.c.
  static string Hash(byte[] bytes, int length) {
    ulong hash = 0xcbf29ce484222325;
    for (int i = 0; i < length; ++i) {
      hash ^= bytes[i];
      hash = unchecked(hash * 0x100000001b3);
    }
    return hash.ToString("x");
  }

  static void Main(string[] arguments) {
    string folder = arguments[0];
    Console.WriteLine("version " + Quorixc.Version());
    Console.WriteLine("init " + Quorixc.InitQuorix(2));

    string[] enrollment = {"101_1", "101_2", "101_3", "101_4", "101_5", "101_6", "101_7", "101_8"};
    byte[] template = new byte[TemplateSize];
    short counter = 0;
    foreach (string name in enrollment) {
      Print print = ReadPrint(folder, name);
      short result = Quorixc.CreateTemplate(print.Pixels, print.Width, print.Height, template, ref counter);
      Console.WriteLine("enroll " + name + " " + result + " " + counter);
      if (result != 0) break;
    }
    Console.WriteLine("template " + Quorixc.GetLengthTemplate(template) + " " + Quorixc.GetQualityTemplate(template) +
                      " " + Hash(template, template.Length));

    string[] probes = {"101_7", "101_8", "102_1", "103_1"};
    byte[] code = new byte[FpCodeMaxSize];
    foreach (string name in probes) {
      Print print = ReadPrint(folder, name);
      short length = Quorixc.CreateFPCode(print.Pixels, print.Width, print.Height, code);
      Console.WriteLine("code " + name + " " + length + " " + Hash(code, Math.Max((int)length, 0)));
      Console.WriteLine("verify " + name + " " + Quorixc.Verify(print.Pixels, print.Width, print.Height, template));
      Console.WriteLine("verify-code " + name + " " + Quorixc.VerifyFPCode(code, print.Width, print.Height, template));
      short init = Quorixc.IdentifyInit(print.Pixels, print.Width, print.Height);
      Console.WriteLine("identify " + name + " " + init + " " + Quorixc.IdentifyFind(template));
    }

    template[100] ^= 0xff;
    Console.WriteLine("damaged-crc " + Quorixc.GetLengthTemplate(template) + " " + Quorixc.IdentifyFind(template));
    template[100] ^= 0xff;
    template[4] ^= 0xff;
    Console.WriteLine("damaged-kind " + Quorixc.GetLengthTemplate(template) + " " + Quorixc.IdentifyFind(template));
  }
}
